#!/bin/sh
# make web: the show as a static site in WEB/site (index.html, its scripts,
# korvane.js and .wasm, kv.dat and kv.xm), built with emscripten.
#
#   web/build.sh NATIVE WEB
#
# NATIVE is the native build folder whose kvtool makes the data (built
# there if need be); WEB the browser build's folder, which also caches the
# third-party libraries and the browser test's node modules. Every compile
# runs under the shared build lock.
set -eu
cd "$(dirname "$0")/.."
native=${1:-build}
web=${2:-build-web}
lock=${KV_BUILD_LOCK:-/tmp/kv-build.lock}
jobs=$(nproc 2>/dev/null || echo 2)
# Debian's emscripten runs its JavaScript helpers with node and finds them
# where Debian's node looks by itself; a node from elsewhere is told.
export NODE_PATH="${NODE_PATH:+$NODE_PATH:}/usr/share/nodejs"

flock "$lock" cmake --build "$native" -j "$jobs" --target kvtool data kvicon
KV_BUILD_LOCK="$lock" web/third_party.sh "$web/third_party"

mkdir -p "$web"
data=$(cd "$native/data" && pwd)
third_party=$(cd "$web/third_party/prefix" && pwd)
emcmake cmake -S web --preset web -B "$web" -DKV_THIRD_PARTY="$third_party" \
  -DKV_DATA_DIR="$data" >"$web/configure.log" 2>&1 || {
  cat "$web/configure.log" >&2
  exit 1
}
flock "$lock" cmake --build "$web" -j "$jobs"
site="$web/site"

# The tab's icon: the desktop icon's smallest size, from the same icon maker.
"$native/dist/kvicon" "$data/kv.dat" 32 "$site/favicon.png.tmp"
mv "$site/favicon.png.tmp" "$site/favicon.png"

# The download's sizes, for the page's progress (a compressed transfer's
# length is not what arrives), and a gzip copy of each file that shrinks by
# a tenth or more, for servers that send precompressed copies (web/serve.py).
sep="{"
for f in korvane.wasm kv.dat kv.xm; do
  printf '%s"%s": %s' "$sep" "$f" "$(wc -c <"$site/$f")"
  sep=", "
done >"$site/sizes.json.tmp"
echo "}" >>"$site/sizes.json.tmp"
mv "$site/sizes.json.tmp" "$site/sizes.json"
for f in index.html page.js audio-worklet.js korvane.js korvane.wasm kv.dat kv.xm sizes.json licences.txt; do
  gzip -9 -n -c "$site/$f" >"$site/$f.gz.tmp"
  if [ $(($(wc -c <"$site/$f.gz.tmp") * 10)) -le $(($(wc -c <"$site/$f") * 9)) ]; then
    mv "$site/$f.gz.tmp" "$site/$f.gz"
  else
    rm -f "$site/$f.gz.tmp" "$site/$f.gz"
  fi
done

# The browser test's one dependency (a WebSocket client for the DevTools
# protocol), installed from the committed lock file.
if ! cmp -s web/test/package-lock.json "$web/node/package-lock.json" 2>/dev/null ||
  [ ! -d "$web/node/node_modules/ws" ]; then
  mkdir -p "$web/node"
  cp web/test/package.json web/test/package-lock.json "$web/node/"
  npm ci --prefix "$web/node" --no-audit --no-fund --loglevel=error
fi
echo "web: the site is in $web/site (make web-serve shows it)"
