// The few hottest pixel loops, each built twice, for AVX2 and for the
// x86-64-v2 baseline, and the choice of which of the two runs.
#pragma once

// Only where it was measured to pay: a loop of byte operations does twice
// the work per instruction with 256-bit registers. A loop is written once,
// as an always-inline body; hot_loop<body>(...) runs it built for whichever
// variant was chosen. The choice is an ordinary branch, not an ifunc, so
// that the tests can run the baseline on an AVX2 machine and sanitizers
// see no code run before they start.
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define KV_HOT_WIDE_TARGET __attribute__((target("avx2")))
#define KV_HOT_HAS_WIDE 1
#else
#define KV_HOT_WIDE_TARGET
#define KV_HOT_HAS_WIDE 0
#endif

enum HotLoopVariant { HOT_LOOPS_BASELINE, HOT_LOOPS_AVX2 };

// Chosen on the first call: AVX2 where the processor has it, unless the
// environment holds KV_HOT_LOOPS=baseline, which the test runs use to
// cover the baseline loops on any machine.
HotLoopVariant hot_loops_variant();

#if KV_HOT_HAS_WIDE
template <auto& body, typename... Args>
KV_HOT_WIDE_TARGET void hot_loop_wide(Args... args) {
  body(args...);
}

template <auto& body, typename... Args>
void hot_loop_baseline(Args... args) {
  body(args...);
}

template <auto& body, typename... Args>
inline void hot_loop(Args... args) {
  if (hot_loops_variant() == HOT_LOOPS_AVX2)
    hot_loop_wide<body>(args...);
  else
    hot_loop_baseline<body>(args...);
}
#else
// One build only: the baseline, inline.
template <auto& body, typename... Args>
inline void hot_loop(Args... args) {
  body(args...);
}
#endif
