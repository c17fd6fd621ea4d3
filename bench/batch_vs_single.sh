#!/usr/bin/env bash
# The command line's batch beside the same saves run one program at a time:
# three movies as the batch test makes them (720p with sound, an odd 641x359
# in 4:4:4, a 320x240 phone movie with a 90° display matrix), turned 90°.
#   bench/batch_vs_single.sh BUILD_DIR [RUNS]
# Prints the median wall time of one batch of three and of three single runs
# (each its own process) and their difference, which is what the batch adds.
# BUILD_DIR must hold app/pivora and bench/display_matrix_clip. Measure on a
# quiet machine: the figures mean nothing while other work shares the cores.
set -euo pipefail
build=${1:?usage: $0 BUILD_DIR [RUNS]}
runs=${2:-5}
pivora="$build/app/pivora"
tool="$build/bench/display_matrix_clip"
for needed in "$pivora" "$tool"; do
  [ -x "$needed" ] || { echo "no $needed: build the targets pivora and display_matrix_clip first" >&2; exit 1; }
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
ff=(ffmpeg -nostdin -y -hide_banner -loglevel error)
"${ff[@]}" -f lavfi -i testsrc2=size=1280x720:rate=25:duration=0.6 -f lavfi -i sine=frequency=440:duration=0.6 \
  -c:v libx264 -preset ultrafast -pix_fmt yuv420p -c:a aac -shortest "$work/hd.mp4"
"${ff[@]}" -f lavfi -i testsrc=size=641x359:rate=25:duration=0.6 -c:v libx264 -preset ultrafast \
  -pix_fmt yuv444p "$work/odd.mp4"
"${ff[@]}" -f lavfi -i testsrc=size=320x240:rate=25:duration=0.6 -c:v libx264 -preset ultrafast \
  -pix_fmt yuv420p "$work/flat.mp4"
"$tool" "$work/flat.mp4" "$work/phone.mp4" 90 >/dev/null
movies=("$work/hd.mp4" "$work/odd.mp4" "$work/phone.mp4")
export PIVORA_LOG="$work/log.txt"

now() { date +%s%N; }
median() { sort -n | awk '{a[NR]=$1} END {print a[int((NR + 1) / 2)]}'; }
batch=()
single=()
for _ in $(seq "$runs"); do
  rm -rf "$work/out" && mkdir "$work/out"
  start=$(now)
  "$pivora" --turn 90 --output-dir "$work/out" "${movies[@]}" 2>/dev/null
  batch+=($(( ($(now) - start) / 1000000 )))
  rm -rf "$work/out" && mkdir "$work/out"
  start=$(now)
  for movie in "${movies[@]}"; do
    "$pivora" --turn 90 --output-dir "$work/out" "$movie" 2>/dev/null
  done
  single+=($(( ($(now) - start) / 1000000 )))
done
b=$(printf '%s\n' "${batch[@]}" | median)
s=$(printf '%s\n' "${single[@]}" | median)
echo "load: $(cut -d' ' -f1-3 /proc/loadavg) on $(nproc) cores, $runs runs"
echo "one batch of three:    $b ms"
echo "three single runs:     $s ms"
echo "batch minus singles:   $((b - s)) ms (below 0: the start-ups the batch saves)"
