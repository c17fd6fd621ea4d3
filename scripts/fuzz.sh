#!/usr/bin/env bash
# Fuzzes the movie reader for SECONDS (default 60): builds the fuzz target with
# clang in build-fuzz, makes a seed corpus of tiny movies (once, cached there),
# and runs. Exits non-zero on any finding (crash, sanitizer report, leak,
# timeout, out-of-memory) and prints where the input that caused it was saved.
set -euo pipefail
seconds=${1:-60}
root=$(cd "$(dirname "$0")/.." && pwd)
build=${FUZZ_BUILD_DIR:-$root/build-fuzz}
"$root/scripts/install.sh"

CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DPIVORA_FUZZ=ON -DPIVORA_BUILD_TESTS=OFF -DPIVORA_BUILD_BENCH=OFF >/dev/null
cmake --build "$build" -j "$(nproc)" --target reader_fuzzer

# One tiny movie (a few frames, a fifth of a second of sound) per container the
# reader opens; each line: file name, then the ffmpeg output options.
seed_recipes=$(cat <<'RECIPES'
h264-aac.mp4      -map 0:v -map 1:a -c:v libx264 -preset veryfast -c:a aac
h263-aac.3gp      -map 2:v -map 1:a -c:v h263 -c:a aac -ac 1 -ar 22050
h264-pcm.mov      -map 0:v -map 1:a -c:v libx264 -pix_fmt yuv422p -c:a pcm_s16le
mpeg4-mp3.avi     -map 0:v -map 1:a -c:v mpeg4 -c:a libmp3lame
wmv2-wma.wmv      -map 0:v -map 1:a -c:v wmv2 -c:a wmav2
odd-444-ac3.mkv   -map 3:v -map 1:a -map 0:v -map 1:a -c:v libx264 -c:a ac3
vp9-opus.webm     -map 0:v -map 1:a -c:v libvpx-vp9 -deadline realtime -c:a libopus
mpeg2-mp2.ts      -map 0:v -map 1:a -c:v mpeg2video -c:a mp2
flv1-mp3.flv      -map 0:v -map 1:a -c:v flv -c:a libmp3lame -ar 22050
mpeg1-mp2.mpg     -map 0:v -map 1:a -c:v mpeg1video -c:a mp2 -f mpeg
theora-vorbis.ogg -map 0:v -map 1:a -c:v libtheora -c:a libvorbis
mjpeg-alac.mov    -map 3:v -map 1:a -c:v mjpeg -c:a alac
pcm.wav           -map 1:a -c:a pcm_s16le
lame.mp3          -map 1:a -c:a libmp3lame
lossless.flac     -map 1:a -c:a flac
adts.aac          -map 1:a -c:a aac
RECIPES
)
seeds="$build/fuzz-seeds"
stamp=$(printf '%s' "$seed_recipes" | sha1sum | cut -c1-12)
if [ "$(cat "$seeds/.recipes" 2>/dev/null)" != "$stamp" ]; then
  making="$build/fuzz-seeds.tmp"
  rm -rf "$making"
  mkdir -p "$making"
  while read -r name options; do
    # shellcheck disable=SC2086
    ffmpeg -nostdin -hide_banner -loglevel error -y \
      -f lavfi -i testsrc2=size=48x32:rate=25:duration=0.2 \
      -f lavfi -i sine=frequency=440:sample_rate=44100:duration=0.2 \
      -f lavfi -i testsrc2=size=128x96:rate=15:duration=0.2 \
      -f lavfi -i testsrc2=size=35x19:rate=25:duration=0.2,format=yuv444p \
      $options "$making/$name"
  done <<<"$seed_recipes"
  echo "$stamp" >"$making/.recipes"
  rm -rf "$seeds"
  mv "$making" "$seeds"
fi

# The corpus grows over runs in the build folder; findings go next to it.
corpus="$build/fuzz-corpus"
findings="$build/fuzz-findings"
mkdir -p "$corpus" "$findings"
marker=$(mktemp)
status=0
first_cpu=$(taskset -cp $$ | sed 's/.*: *//; s/[-,].*//')
# On one processor FFmpeg decodes without threads of its own: many times the
# inputs per second of a threaded decoder on a busy machine.
ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1} UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1} \
  taskset -c "$first_cpu" \
  "$build/fuzz/reader_fuzzer" -max_total_time="$seconds" -max_len=1500000 -rss_limit_mb=2048 \
  -timeout=20 -close_fd_mask=3 -print_final_stats=1 -artifact_prefix="$findings/" \
  "$corpus" "$seeds" || status=$?
if [ "$status" -ne 0 ]; then
  echo "Fuzzing found a fault (exit $status). Inputs that cause it:" >&2
  find "$findings" -type f -newer "$marker" -printf '  %p\n' >&2
  echo "Reproduce with: $build/fuzz/reader_fuzzer INPUT" >&2
fi
rm -f "$marker"
exit "$status"
