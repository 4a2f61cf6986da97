// Function multiversioning for the few hottest pixel loops: each is built for
// AVX2 and for the x86-64-v2 baseline, and the loader picks what the CPU runs.
#pragma once

// Only where it was measured to pay: a loop of byte operations does twice
// the work per instruction with 256-bit registers. The clones need ifunc
// support (glibc on x86-64); elsewhere the baseline build stands alone.
#if defined(__x86_64__) && defined(__ELF__) && (defined(__GNUC__) || defined(__clang__))
#define KV_HOT_CLONES __attribute__((target_clones("avx2", "default")))
#else
#define KV_HOT_CLONES
#endif
