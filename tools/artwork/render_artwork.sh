#!/usr/bin/env bash
# Regenerates the SVG artwork and renders its raster pictures: the application icon (PNG,
# 256 px), the emblem that stands as the author photo and the acknowledgments picture (JPEG).
# Usage: tools/artwork/render_artwork.sh BUILD_DIR
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
res="$here/../../tavrel/resources"
render="$1/tools/tavrel_render_svg"
python3 "$here/make_icons.py"
export QT_QPA_PLATFORM=offscreen
"$render" "$res/icons/icone-Tavrel.svg" "$res/icons/icone-Tavrel.png" 256 256
"$render" "$res/about/emblem.svg" "$res/about/emblem.jpg" 360 360
read -r w h < <(sed -n 's/.*<svg[^>]* width="\([0-9]*\)" height="\([0-9]*\)".*/\1 \2/p' "$res/about/ack.svg")
"$render" "$res/about/ack.svg" "$res/about/ack.jpg" "$w" "$h"
