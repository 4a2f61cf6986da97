#!/bin/sh
# Builds the third-party libraries of the browser build from Debian's own
# source packages with emscripten, once: libjpeg-turbo and libopenmpt, as
# static libraries under DIR/prefix. A library whose stamp is there is not
# built again; delete DIR to start afresh.
#
#   web/third_party.sh DIR
#
# Needs a deb-src entry (.ci/add-deb-src) for `apt-get source`, and
# emscripten on the PATH. Every compile runs under the shared build lock.
set -eu
if [ $# -ne 1 ]; then
  echo "usage: $0 DIR" >&2
  exit 2
fi
mkdir -p "$1"
dir=$(cd "$1" && pwd)
prefix="$dir/prefix"
jobs=$(nproc 2>/dev/null || echo 2)
lock=${KV_BUILD_LOCK:-/tmp/kv-build.lock}
# Debian's emscripten finds its JavaScript helpers (acorn) where Debian's
# node looks by itself; a node from elsewhere needs to be told.
export NODE_PATH="${NODE_PATH:+$NODE_PATH:}/usr/share/nodejs"

# Exceptions are caught (libopenmpt reports a bad module by throwing) and the
# code may use wasm SIMD; everything linked into the page agrees on both.
wasm_flags="-O3 -fexceptions -msimd128"

# Unpacks source package $1 (Debian patches applied) into $dir/src and
# prints the folder it made.
fetch_source() {
  mkdir -p "$dir/src"
  (
    cd "$dir/src"
    found=$(find . -maxdepth 1 -type d -name "$1-*" | head -n 1)
    if [ -z "$found" ]; then
      apt-get source --only-source "$1" >apt-source-"$1".log 2>&1 || {
        cat apt-source-"$1".log >&2
        echo "third_party: apt-get source $1 failed (is there a deb-src entry? run .ci/add-deb-src)" >&2
        exit 1
      }
      found=$(find . -maxdepth 1 -type d -name "$1-*" | head -n 1)
    fi
    echo "$dir/src/${found#./}"
  )
}

build_libjpeg_turbo() {
  stamp="$prefix/.libjpeg-turbo.stamp"
  [ -f "$stamp" ] && return 0
  src=$(fetch_source libjpeg-turbo)
  echo "third_party: building libjpeg-turbo from $src"
  rm -rf "$dir/build/libjpeg-turbo"
  mkdir -p "$dir/build"
  # No SIMD (its code is x86 and ARM assembly), no TurboJPEG API, no tools.
  # CMake's type-size probe misreads emscripten's output, so the sizes of
  # wasm32 are given.
  flock "$lock" emcmake cmake -S "$src" -B "$dir/build/libjpeg-turbo" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_C_FLAGS_RELEASE="$wasm_flags -DNDEBUG" -DCMAKE_INSTALL_PREFIX="$prefix" \
    -DENABLE_SHARED=OFF -DENABLE_STATIC=ON -DWITH_SIMD=OFF -DWITH_TURBOJPEG=OFF -DWITH_JAVA=OFF \
    -DHAVE_SIZE_T=TRUE -DSIZE_T=4 -DHAVE_UNSIGNED_LONG=TRUE -DUNSIGNED_LONG=4 \
    >"$dir/build/libjpeg-turbo.log" 2>&1
  flock "$lock" cmake --build "$dir/build/libjpeg-turbo" --target jpeg-static -j "$jobs" \
    >>"$dir/build/libjpeg-turbo.log" 2>&1 || {
    tail -n 30 "$dir/build/libjpeg-turbo.log" >&2
    exit 1
  }
  b="$dir/build/libjpeg-turbo"
  mkdir -p "$prefix/lib" "$prefix/include"
  cp "$b/libjpeg.a" "$prefix/lib/"
  cp "$b/jconfig.h" "$src/jpeglib.h" "$src/jmorecfg.h" "$src/jerror.h" "$prefix/include/"
  basename "$src" >"$stamp"
}

build_libopenmpt() {
  stamp="$prefix/.libopenmpt.stamp"
  [ -f "$stamp" ] && return 0
  src=$(fetch_source libopenmpt)
  echo "third_party: building libopenmpt from $src (several minutes)"
  b="$dir/build/libopenmpt"
  rm -rf "$b"
  mkdir -p "$b"
  log="$dir/build/libopenmpt.log"
  # Only the library: no codecs for compressed samples, no player, no tests.
  (
    cd "$b"
    emconfigure "$src/configure" --host=i686-pc-linux-gnu --prefix="$prefix" \
      --disable-shared --enable-static --disable-openmpt123 --disable-examples --disable-tests \
      --disable-doxygen-doc --without-zlib --without-mpg123 --without-ogg --without-vorbis \
      --without-vorbisfile --without-pulseaudio --without-portaudio --without-portaudiocpp \
      --without-sdl2 --without-sndfile --without-flac \
      CFLAGS="$wasm_flags" CXXFLAGS="$wasm_flags" >"$log" 2>&1
  ) || {
    tail -n 30 "$log" >&2
    exit 1
  }
  (cd "$b" && flock "$lock" emmake make -j "$jobs" >>"$log" 2>&1 && emmake make install >>"$log" 2>&1) || {
    tail -n 30 "$log" >&2
    exit 1
  }
  basename "$src" >"$stamp"
}

build_libjpeg_turbo
build_libopenmpt
echo "third_party: libraries ready in $prefix"
