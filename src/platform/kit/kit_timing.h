// The kit's clock arithmetic: display periods in audio frames and timer ticks,
// kept in whole numbers so that picture and sound never drift apart.
#pragma once

#include <cstdint>

// Timer ticks per display period for a refresh rate: 1193180 / hz truncated
// (17045 at 70 Hz, 19886 at 60 Hz). A rate that is unknown (0) or makes no
// period of at least one tick counts as 70 Hz.
int32_t kit_sync_ticks_for(double hz);

// Audio frames played when n display periods have passed:
// floor(n x rate x sync_ticks / 1193180).
int64_t kit_period_end_frame(int64_t n, int32_t rate, int32_t sync_ticks);

// Audio frames in display period n (from 0): the difference of two ends, so
// the sum over any run of periods is exact.
int64_t kit_period_frames(int64_t n, int32_t rate, int32_t sync_ticks);

// Display periods complete once `frames` audio frames have played: the
// largest n whose period end is at or before `frames`.
int64_t kit_periods_elapsed(int64_t frames, int32_t rate, int32_t sync_ticks);
