// The frame clock's state and its per-period tick.
#include "show/clock.h"

#include "platform/kit/kit.h"

float clock_step = 0.0f;
std::atomic<int32_t> FrameClock{0};

namespace {
float clock_accumulator = 0.0f;  // touched only by frame_clock_tick
}  // namespace

float clock_step_for(int32_t sync_ticks) {
  // The timer clock as a float, widened: the arithmetic the show always did.
  const double display_hz =
      static_cast<double>(static_cast<float>(KIT_TIMER_HZ)) / static_cast<double>(sync_ticks);
  return static_cast<float>(static_cast<double>(50.0f) / display_hz);
}

int32_t clock_advance(float& accumulator, float step) {
  const double sum = static_cast<double>(accumulator) + static_cast<double>(step);
  accumulator = static_cast<float>(sum);
  return static_cast<int32_t>(sum);
}

void frame_clock_tick() {
  FrameClock.store(clock_advance(clock_accumulator, clock_step), std::memory_order_release);
}

void frame_clock_reset() {
  clock_accumulator = 0.0f;
  FrameClock.store(0, std::memory_order_release);
}

float frame_clock_accumulator() { return clock_accumulator; }

void frame_clock_set(int32_t clock, float accumulator) {
  clock_accumulator = accumulator;
  FrameClock.store(clock, std::memory_order_release);
}
