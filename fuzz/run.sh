#!/bin/sh
# Runs fuzz targets of a KV_FUZZ build, one after the other, each for a
# bounded time over its seeds and its own growing corpus; exits non-zero
# at the first finding (crash, leak, timeout, runaway memory).
#   fuzz/run.sh BUILD_DIR SECONDS [TARGET...]   (default: every target)
set -eu
build=$1
seconds=$2
shift 2
targets=${*:-"startup tga jpeg module extract"}
here=$(cd "$(dirname "$0")" && pwd)
# Absolute: each input runs inside the targets' own sandbox folder.
fuzz=$(cd "$build/fuzz" && pwd)
mkdir -p "$fuzz/corpus" "$fuzz/findings"

for name in $targets; do
  case $name in
    startup) dict=archive.dict; limits="-max_len=1048576 -timeout=20" ;;
    tga) dict=tga.dict; limits="-max_len=65536 -timeout=10" ;;
    jpeg) dict=jpeg.dict; limits="-max_len=262144 -timeout=20" ;;
    # libopenmpt is not instrumented: little to learn from long runs.
    module) dict=xm.dict; limits="-max_len=65536 -timeout=20" ;;
    extract) dict=archive.dict; limits="-max_len=65536 -timeout=10" ;;
    *) echo "fuzz/run.sh: no target '$name'" >&2; exit 2 ;;
  esac
  mkdir -p "$fuzz/corpus/$name"
  echo "== fuzz_$name for ${seconds}s"
  # close_fd_mask=3: the loaders' messages would drown the fuzzer's own
  # (which, with any sanitizer report, still reaches the original stderr).
  # shellcheck disable=SC2086 # $limits holds the target's options, split on purpose
  ASAN_OPTIONS=detect_leaks=1:allocator_may_return_null=1 \
  UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy \
    "$fuzz/fuzz_$name" -max_total_time="$seconds" -rss_limit_mb=2048 -malloc_limit_mb=1024 \
      $limits -dict="$here/$dict" -close_fd_mask=3 -print_final_stats=1 \
      -artifact_prefix="$fuzz/findings/$name-" "$fuzz/corpus/$name" "$fuzz/seeds/$name"
done
