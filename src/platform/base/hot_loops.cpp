// The choice between the AVX2 and the baseline builds of the hot loops.
#include "platform/base/hot_loops.h"

#include <cstdlib>
#include <cstring>

namespace {

HotLoopVariant choose() {
  const char* forced = std::getenv("KV_HOT_LOOPS");
  if (forced && std::strcmp(forced, "baseline") == 0) return HOT_LOOPS_BASELINE;
#if KV_HOT_HAS_WIDE
  __builtin_cpu_init();
  if (__builtin_cpu_supports("avx2")) return HOT_LOOPS_AVX2;
#endif
  return HOT_LOOPS_BASELINE;
}

}  // namespace

HotLoopVariant hot_loops_variant() {
  static const HotLoopVariant chosen = choose();
  return chosen;
}
