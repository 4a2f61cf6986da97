// A small seeded generator for the default data: the pictures must come out
// byte for byte the same on every run, so nothing here touches std:: engines.
#pragma once

#include <cstdint>

// PCG32 (XSH RR): tiny, fast and fully specified, unlike std:: distributions.
struct Rng {
  uint64_t state;
  uint64_t inc;
};

inline uint32_t rng_next(Rng& r) {
  uint64_t old = r.state;
  r.state = old * 6364136223846793005ULL + r.inc;
  uint32_t xorshifted = static_cast<uint32_t>(((old >> 18u) ^ old) >> 27u);
  uint32_t rot = static_cast<uint32_t>(old >> 59u);
  return (xorshifted >> rot) | (xorshifted << ((32u - rot) & 31u));
}

inline Rng rng_make(uint64_t seed, uint64_t stream = 1) {
  Rng r{0, (stream << 1u) | 1u};
  rng_next(r);
  r.state += seed;
  rng_next(r);
  return r;
}

// Uniform in [0, 1) from the top 24 bits, exact in a float.
inline float rng_unit(Rng& r) { return static_cast<float>(rng_next(r) >> 8) * (1.0f / 16777216.0f); }

// Uniform integer in [0, n) for n >= 1 (the tiny modulo bias is irrelevant here).
inline int rng_below(Rng& r, int n) { return static_cast<int>(rng_next(r) % static_cast<uint32_t>(n)); }

// Uniform in [lo, hi).
inline float rng_range(Rng& r, float lo, float hi) { return lo + (hi - lo) * rng_unit(r); }
