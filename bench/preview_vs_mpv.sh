#!/usr/bin/env bash
# Plays CLIP for SECONDS through preview_bench and through mpv, alternately,
# ROUNDS times each, under the same conditions: software OpenGL, no hardware
# decoding, sound into PulseAudio, a 651x381 window. One line per run, then the
# range of each figure per player:
#   bench/preview_vs_mpv.sh CLIP SECONDS ROUNDS
# shown: frames drawn (mpv: estimated-frame-number less both its drop counts);
# cpu_s: user + system seconds from /usr/bin/time; offset_med_ms and
# offset_max_ms and stall_max_ms as preview_bench prints them; wall_s, the
# seconds each took from the start of playback to SECONDS of the movie (more
# than SECONDS: the movie played slowed); avsync_max_ms, mpv's own worst
# difference between picture and sound.
# PREVIEW_BENCH names the program (default: build/bench/preview_bench).
# PREVIEW_DISPLAY=x11 or wayland says where both play (default: x11 when
# DISPLAY is set); each line names it. A compositor shows at most one picture
# per frame it presents, whoever draws more: the test's headless weston
# presents one every 25 ms (40 a second, whatever refresh it announces), so
# there a 60 fps movie shows at most about 40 frames a second. Ours draws only
# when the compositor asks for a frame; mpv's count also takes in pictures it
# drew that were never presented, so under that compositor mpv can count more
# frames than were shown. Under X (Xvfb) nothing caps either.
# Without DISPLAY or a sound server, source scripts/test-env.sh and run
# pivora_start_services first.
set -euo pipefail
clip=${1:?usage: $0 CLIP SECONDS ROUNDS}
seconds=${2:?usage: $0 CLIP SECONDS ROUNDS}
rounds=${3:?usage: $0 CLIP SECONDS ROUNDS}
here=$(cd "$(dirname "$0")" && pwd)
display=${PREVIEW_DISPLAY:-$([ -n "${DISPLAY:-}" ] && echo x11 || echo wayland)}
case $display in
  x11)
    [ -n "${DISPLAY:-}" ] || { echo "PREVIEW_DISPLAY=x11 needs DISPLAY" >&2; exit 1; }
    export QT_QPA_PLATFORM=xcb
    unset WAYLAND_DISPLAY
    ;;
  wayland)
    [ -n "${WAYLAND_DISPLAY:-}" ] || { echo "PREVIEW_DISPLAY=wayland needs WAYLAND_DISPLAY" >&2; exit 1; }
    export QT_QPA_PLATFORM=wayland
    ;;
  *) echo "PREVIEW_DISPLAY is x11 or wayland, not $display" >&2; exit 1 ;;
esac
bench=${PREVIEW_BENCH:-$here/../build/bench/preview_bench}
[ -x "$bench" ] || { echo "no $bench: build the target preview_bench" >&2; exit 1; }
command -v mpv >/dev/null || { echo "mpv is not installed" >&2; exit 1; }
times=$(mktemp)
out=$(mktemp)
trap 'rm -f "$times" "$out"' EXIT

cpu() { awk '{ printf "%.2f", $1 + $2 }' "$times"; }
field() { tr ' ' '\n' <"$out" | sed -n "s/^$1=//p" | tail -1; }

results=()
for round in $(seq "$rounds"); do
  /usr/bin/time -f '%U %S' -o "$times" "$bench" "$clip" "$seconds" >"$out" 2>/dev/null
  line="display=$display round=$round player=ours shown=$(field shown) offset_med_ms=$(field offset_med_ms)"
  line+=" offset_max_ms=$(field offset_max_ms) stall_max_ms=$(field stall_max_ms) wall_s=$(field wall_s) cpu_s=$(cpu)"
  echo "$line"
  results+=("$line")

  /usr/bin/time -f '%U %S' -o "$times" mpv --no-config --vo=gpu --gpu-sw=yes --hwdec=no --ao=pulse \
    --length="$seconds" --geometry=651x381 --really-quiet --script="$here/mpv_frames.lua" "$clip" \
    2>/dev/null | grep '^mpv_frames' >"$out" || true
  line="display=$display round=$round player=mpv shown=$(field shown) frame_drops=$(field frame_drops)"
  line+=" decoder_drops=$(field decoder_drops) wall_s=$(field wall_s) avsync_max_ms=$(field avsync_max_ms)"
  line+=" cpu_s=$(cpu)"
  echo "$line"
  results+=("$line")
done

printf '%s\n' "${results[@]}" | awk -v display="$display" '
  { for (i = 1; i <= NF; i++) { split($i, kv, "="); v[$3, kv[1]] = v[$3, kv[1]] " " kv[2]; keys[$3, kv[1]] = 1 } }
  END {
    n = split("player=ours player=mpv", players, " ")
    for (p = 1; p <= n; p++) {
      line = "display=" display " " players[p]
      for (k in keys) {
        split(k, pk, SUBSEP)
        if (pk[1] != players[p] || pk[2] == "round" || pk[2] == "player" || pk[2] == "display") continue
        m = split(v[k], xs, " "); lo = xs[1]; hi = xs[1]
        for (j = 2; j <= m; j++) { if (xs[j] + 0 < lo + 0) lo = xs[j]; if (xs[j] + 0 > hi + 0) hi = xs[j] }
        line = line " " pk[2] "=" lo "-" hi
      }
      print line
    }
  }'
