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

flock "$lock" cmake --build "$native" -j "$jobs" --target kvtool data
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

# The browser test's one dependency (a WebSocket client for the DevTools
# protocol), installed from the committed lock file.
if ! cmp -s web/test/package-lock.json "$web/node/package-lock.json" 2>/dev/null ||
  [ ! -d "$web/node/node_modules/ws" ]; then
  mkdir -p "$web/node"
  cp web/test/package.json web/test/package-lock.json "$web/node/"
  npm ci --prefix "$web/node" --no-audit --no-fund --loglevel=error
fi
echo "web: the site is in $web/site (make web-serve shows it)"
