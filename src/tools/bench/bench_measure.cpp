// The benchmark clock and the median-of-runs timer: single runs are timed so
// that the median shrugs off the runs another process interrupted.
#include "tools/bench/bench_measure.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <vector>

#include "show/show.h"

namespace {

constexpr int MIN_SAMPLES = 21;
constexpr int MAX_SAMPLES = 20001;
constexpr int WARM_UP_RUNS = 3;
constexpr double WARM_UP_MS = 20;

}  // namespace

double bench_clock_us() {
  using namespace std::chrono;
  return duration<double, std::micro>(steady_clock::now().time_since_epoch()).count();
}

BenchTiming bench_time(void (*fn)(void*), void (*prep)(void*), void* ctx, double budget_ms) {
  // The warm-up brings code, tables and pictures into the caches and lets the
  // core leave any power-saving clock before the first timed run.
  const double warm_start = bench_clock_us();
  int warm_runs = 0;
  for (; warm_runs < WARM_UP_RUNS || bench_clock_us() - warm_start < WARM_UP_MS * 1000; ++warm_runs) {
    if (prep) prep(ctx);
    fn(ctx);
  }
  std::vector<double> runs;
  runs.reserve(1024);
  const double start = bench_clock_us();
  while (runs.size() < static_cast<size_t>(MAX_SAMPLES) &&
         (runs.size() < static_cast<size_t>(MIN_SAMPLES) || bench_clock_us() - start < budget_ms * 1000)) {
    if (prep) prep(ctx);
    const double t0 = bench_clock_us();
    fn(ctx);
    runs.push_back(bench_clock_us() - t0);
  }
  const size_t mid = runs.size() / 2;
  std::nth_element(runs.begin(), runs.begin() + static_cast<std::ptrdiff_t>(mid), runs.end());
  const int samples = static_cast<int>(runs.size());
  return BenchTiming{runs[mid], samples, warm_runs + samples};
}

BenchTiming bench_floor(double budget_ms) {
  std::vector<uint8_t> from(FRAME_BYTES, 1), to(FRAME_BYTES, 2);
  uint8_t* dst = to.data();
  const uint8_t* src = from.data();
  auto copy = [dst, src] {
    std::memcpy(dst, src, FRAME_BYTES);
    // The copy's result must count as used, or it could be dropped.
    asm volatile("" : : "r"(dst) : "memory");
  };
  return bench_time_of(copy, budget_ms);
}
