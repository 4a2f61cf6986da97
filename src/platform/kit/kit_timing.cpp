// Display periods counted in audio frames with integer arithmetic only.
#include "platform/kit/kit_timing.h"

#include <cmath>

#include "platform/kit/kit.h"
#include "platform/pc/card.h"

int32_t kit_sync_ticks_for(double hz) {
  constexpr int32_t FALLBACK = KIT_TIMER_HZ / CARD_FALLBACK_HZ;
  if (!std::isfinite(hz) || hz < 1.0 || hz > KIT_TIMER_HZ) return FALLBACK;
  return static_cast<int32_t>(KIT_TIMER_HZ / hz);
}

int64_t kit_period_end_frame(int64_t n, int32_t rate, int32_t sync_ticks) {
  return n * rate * sync_ticks / KIT_TIMER_HZ;
}

int64_t kit_period_frames(int64_t n, int32_t rate, int32_t sync_ticks) {
  return kit_period_end_frame(n + 1, rate, sync_ticks) - kit_period_end_frame(n, rate, sync_ticks);
}

int64_t kit_periods_elapsed(int64_t frames, int32_t rate, int32_t sync_ticks) {
  if (frames < 0) return 0;
  // floor(n X / T) <= frames  <=>  n X <= (frames + 1) T - 1, with X = rate x sync_ticks.
  return ((frames + 1) * KIT_TIMER_HZ - 1) / (int64_t{rate} * sync_ticks);
}
