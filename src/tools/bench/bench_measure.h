// Timing for kvtool bench: the median of many single runs of an operation
// after a warm-up, and the memory-copy floor every row is measured against.
#pragma once

#include <cstdint>

struct BenchTiming {
  double us = 0;    // median of the timed runs, in microseconds
  int samples = 0;  // how many runs were timed
  int runs = 0;     // every run, the warm-up's included
};

// A monotonic clock in microseconds.
double bench_clock_us();

// Warms up with a few runs of fn(ctx), then times single runs until about
// budget_ms have gone by (never fewer than 21, never more than 20001) and
// returns their median. prep(ctx), when given, runs before every run, outside
// the timed part.
BenchTiming bench_time(void (*fn)(void*), void (*prep)(void*), void* ctx, double budget_ms);

// The same for any callable, without a preparation step.
template <typename F>
BenchTiming bench_time_of(F& fn, double budget_ms) {
  return bench_time([](void* c) { (*static_cast<F*>(c))(); }, nullptr, &fn, budget_ms);
}

// The floor unit: a memcpy of one FrameBuffer's 256000 bytes between two
// blocks that stay in the cache, as every full-picture pass reads and writes.
BenchTiming bench_floor(double budget_ms);
