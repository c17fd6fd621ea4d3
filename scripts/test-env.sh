#!/usr/bin/env bash
# Sourced by the test and run scripts: starts a virtual display (Xvfb), a
# headless Wayland compositor (weston) and a sound server with a null sink when
# none is reachable, and stops them on exit.
pivora_started_pids=()

pivora_stop_services() {
  for pid in "${pivora_started_pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  if [ -n "${PIVORA_STARTED_PULSE:-}" ]; then pulseaudio --kill 2>/dev/null || true; fi
}

pivora_start_services() {
  export XDG_RUNTIME_DIR=${XDG_RUNTIME_DIR:-/tmp/pivora-runtime-$(id -u)}
  mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
  export XDG_CACHE_HOME=${XDG_CACHE_HOME:-$(mktemp -d /tmp/pivora-cache.XXXXXX)}

  if [ -z "${DISPLAY:-}" ] || ! xdotool getdisplaygeometry >/dev/null 2>&1; then
    local fifo
    fifo=$(mktemp -u /tmp/pivora-xvfb.XXXXXX)
    mkfifo "$fifo"
    Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$fifo" >/dev/null 2>&1 &
    pivora_started_pids+=($!)
    local number
    read -r number <"$fifo"
    rm -f "$fifo"
    export DISPLAY=":$number"
  fi

  if [ -z "${WAYLAND_DISPLAY:-}" ] || [ ! -S "$XDG_RUNTIME_DIR/$WAYLAND_DISPLAY" ]; then
    # A socket of its own: other runs may share XDG_RUNTIME_DIR. No weston.ini
    # of the user's; no rendering, which no test looks at.
    local socket=pivora-wayland-$$
    weston --backend=headless-backend.so --socket="$socket" --width=1280 --height=1024 --idle-time=0 \
      --no-config --log="$XDG_RUNTIME_DIR/$socket.log" >/dev/null 2>&1 &
    pivora_started_pids+=($!)
    for _ in $(seq 100); do [ -S "$XDG_RUNTIME_DIR/$socket" ] && break; sleep 0.1; done
    export WAYLAND_DISPLAY=$socket
  fi

  if ! pactl info >/dev/null 2>&1; then
    pulseaudio -D --exit-idle-time=-1 --disallow-exit >/dev/null 2>&1 || true
    for _ in $(seq 50); do pactl info >/dev/null 2>&1 && break; sleep 0.1; done
    PIVORA_STARTED_PULSE=1
  fi
  # The idle null sink runs in 2-second blocks; a silent stream keeps it in real time.
  pacat --raw --format=s16le --rate=48000 --channels=2 --latency-msec=20 /dev/zero >/dev/null 2>&1 &
  pivora_started_pids+=($!)
  sleep 2.5
  trap pivora_stop_services EXIT
}
