#!/usr/bin/env bash
# Installs every Debian package the program, its tests and benchmarks need.
set -euo pipefail

packages=(
  g++ cmake ninja-build pkg-config
  qt6-base-dev libqt6opengl6-dev
  qt6-l10n-tools qt6-translations-l10n
  libavformat-dev libavcodec-dev libavfilter-dev libswscale-dev libswresample-dev libavutil-dev
  libcubeb-dev libyuv-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xauth xdotool pulseaudio pulseaudio-utils ffmpeg libgl1-mesa-dri libglx-mesa0
  fonts-dejavu-core
  librsvg2-bin
  dbus-daemon desktop-file-utils appstream
  qt6-wayland weston
  dpkg-dev file lintian help2man
  clang libclang-rt-14-dev
  mpv # only for bench/preview_vs_mpv.sh, the side-by-side comparison
  python3-fusepy fuse3
  at-spi2-core python3-pyatspi # the accessibility bus and its python bindings, for the screen-reader test
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -gt 0 ]; then
  sudo_cmd=()
  if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi
  export DEBIAN_FRONTEND=noninteractive
  "${sudo_cmd[@]}" apt-get update -q
  "${sudo_cmd[@]}" apt-get install -y -q --no-install-recommends -o DPkg::Lock::Timeout=600 "${missing[@]}"
fi
