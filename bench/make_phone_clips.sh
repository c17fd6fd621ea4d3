#!/usr/bin/env bash
# Makes the clips the preview is measured on, each with a 90° display matrix
# as a phone in portrait writes it:
#   bench/make_phone_clips.sh BUILD_DIR OUT_DIR
#   h264_4k60.mp4       4K60 H.264 High, 50 Mbit/s, camera-like noise, AAC 192k, 8 s
#   hevc_hlg_4k30.mp4   4K30 HEVC Main 10, HLG BT.2020, 25 Mbit/s, AAC 192k, 6 s
#   h264_1080p30.mp4    1080p30 H.264, AAC 192k, 10 s
# BUILD_DIR must hold bench/display_matrix_clip (a build with tests and benchmarks).
set -euo pipefail
build=${1:?usage: $0 BUILD_DIR OUT_DIR}
out=${2:?usage: $0 BUILD_DIR OUT_DIR}
tool="$build/bench/display_matrix_clip"
[ -x "$tool" ] || { echo "no $tool: build the target display_matrix_clip first" >&2; exit 1; }
mkdir -p "$out"
ff=(ffmpeg -nostdin -y -hide_banner -loglevel error)

# make NAME SECONDS VIDEO_INPUT VIDEO_OPTIONS...: the movie without a matrix, then its copy with one.
make() {
  local name=$1 seconds=$2 video=$3
  shift 3
  [ -e "$out/$name" ] && return
  local flat="$out/.flat-$name"
  "${ff[@]}" -f lavfi -i "$video:duration=$seconds" \
    -f lavfi -i "sine=frequency=440:sample_rate=48000:duration=$seconds" \
    "$@" -c:a aac -b:a 192k -shortest "$flat"
  "$tool" "$flat" "$out/$name" 90 >/dev/null
  rm -f "$flat"
}

make h264_4k60.mp4 8 testsrc2=size=3840x2160:rate=60 \
  -vf noise=alls=10:allf=t -c:v libx264 -preset superfast -bf 0 -b:v 50M -maxrate 60M -bufsize 100M \
  -pix_fmt yuvj420p
make hevc_hlg_4k30.mp4 6 testsrc2=size=3840x2160:rate=30 \
  -vf noise=alls=8:allf=t,format=yuv420p10le -c:v libx265 -preset ultrafast -b:v 25M \
  -x265-params log-level=error \
  -color_primaries bt2020 -color_trc arib-std-b67 -colorspace bt2020nc -tag:v hvc1
make h264_1080p30.mp4 10 testsrc2=size=1920x1080:rate=30 -c:v libx264 -pix_fmt yuv420p
ls -l "$out"/*.mp4
