#!/bin/sh
# The README's pictures, made again after a change that shows: a frame of
# the show (docs/show.png, from `kvtool render --png`) and the page playing,
# held with its HUD and controls (docs/page.png, the browser test's picture
# of its player), each written as small as it goes by shrink-png.mjs.
#
#   docs/make-pictures.sh [NATIVE [WEB]]
#
# NATIVE is the native build folder (kvtool, data), WEB the browser build's
# (make web). Both pictures show the song at 9:40.
set -eu
cd "$(dirname "$0")/.."
native=${1:-build}
web=${2:-build-web}
at=9:40
for need in "$native/kvtool" "$native/data/kv.dat" "$web/site/index.html"; do
  [ -e "$need" ] || { echo "make-pictures: no $need (make build and make web first)" >&2; exit 1; }
done
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
kvtool=$(cd "$native" && pwd)/kvtool

(cd "$native/data" && "$kvtool" render --png "$tmp/show" --frames 1 --skip-to "$at") >"$tmp/render.log" 2>&1 ||
  { cat "$tmp/render.log" >&2; exit 1; }
node docs/shrink-png.mjs "$tmp/show/frame_000000.png" docs/show.png

KV_WEB_PICTURE=$at node web/test/page_test.mjs --site "$web/site" --kvtool "$kvtool" --data "$native/data" \
  --out "$tmp/web" >"$tmp/web.log" 2>&1 || { cat "$tmp/web.log" >&2; exit 1; }
node docs/shrink-png.mjs "$tmp/web/page-picture.png" docs/page.png
