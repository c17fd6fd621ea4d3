#!/usr/bin/env bash
# Renders the SVG sources in app/resources/svg to the PNGs the program embeds.
# The PNGs are committed, so building never needs this; rerun it after editing
# an SVG. Needs rsvg-convert (Debian package librsvg2-bin).
set -euo pipefail

resources="$(cd "$(dirname "$0")/../app/resources" && pwd)"
command -v rsvg-convert >/dev/null || { echo "rsvg-convert not found (apt-get install librsvg2-bin)" >&2; exit 1; }

mkdir -p "$resources/png" "$resources/icon"
for id in 147 151 152 153 154 155 156 157 158; do
  rsvg-convert --width 48 --height 48 --format png \
    --output "$resources/png/$id.png" "$resources/svg/$id.svg"
done
for size in 48 256; do
  rsvg-convert --width "$size" --height "$size" --format png \
    --output "$resources/icon/161-$size.png" "$resources/svg/161.svg"
done
