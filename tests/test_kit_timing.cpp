// The kit's clock arithmetic and position stamps: display periods in audio
// frames without drift, and the stamp that matches the audio heard.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "platform/kit/kit.h"
#include "platform/kit/kit_stamps.h"
#include "platform/kit/kit_timing.h"

namespace {

TEST(KitTiming, SyncTicksTruncateAndFallBackTo70Hz) {
  struct Case {
    double hz;
    int32_t ticks;
  } cases[] = {
      {70, 17045},
      {60, 19886},
      {75, 15909},
      {144, 8285},
      {0, 17045},  // unknown
      {-60, 17045},
      {0.5, 17045},  // no period below a second's worth of ticks fits the timer
      {std::numeric_limits<double>::quiet_NaN(), 17045},
      {std::numeric_limits<double>::infinity(), 17045},
      {1193180, 1},
      {2e6, 17045},
  };
  for (const Case& c : cases) EXPECT_EQ(kit_sync_ticks_for(c.hz), c.ticks) << c.hz;
}

// Frame n gets floor((n+1) r) - floor(n r) frames: any run of periods adds up
// to exactly its end frame, and the callback count found from a frame count
// changes exactly at the period ends.
TEST(KitTiming, PeriodsAddUpExactlyAndCountAtTheirEnds) {
  for (int32_t sync : {17045, 19886, 15909, 23863}) {
    int64_t sum = 0;
    for (int64_t n = 0; n < 20000; ++n) {
      const int64_t frames = kit_period_frames(n, 44100, sync);
      const double exact = 44100.0 * sync / KIT_TIMER_HZ;
      ASSERT_TRUE(frames == static_cast<int64_t>(exact) || frames == static_cast<int64_t>(exact) + 1) << n;
      sum += frames;
      const int64_t end = kit_period_end_frame(n + 1, 44100, sync);
      ASSERT_EQ(sum, end);
      ASSERT_EQ(kit_periods_elapsed(end, 44100, sync), n + 1);
      ASSERT_EQ(kit_periods_elapsed(end - 1, 44100, sync), n);
    }
  }
  // A day at 70 Hz: still exact, no overflow.
  const int64_t day = 70 * 86400;
  EXPECT_EQ(kit_period_end_frame(day, 44100, 17045), day * 44100 * 17045 / KIT_TIMER_HZ);
  EXPECT_EQ(kit_periods_elapsed(kit_period_end_frame(day, 44100, 17045), 44100, 17045), day);
  EXPECT_EQ(kit_periods_elapsed(0, 44100, 17045), 0);
  EXPECT_EQ(kit_periods_elapsed(-5, 44100, 17045), 0);
}

TEST(KitStamps, FindsTheChunkHoldingTheLastFrameHeard) {
  KitStampRing ring;
  kit_stamps_reset(ring, 7, 3);
  EXPECT_EQ(kit_stamps_at(ring, 100).order, 7);  // nothing rendered yet
  for (int32_t i = 1; i <= 4; ++i) kit_stamps_push(ring, KitStamp{i * 256, 0, i});
  struct Case {
    int64_t heard;
    int32_t row;
  } cases[] = {
      {0, 3},                          // nothing heard: the start position (order 7, row 3)
      {1, 1},                          // frame 0 lies in the first chunk
      {256, 1},                        // frame 255 too
      {257, 2}, {1024, 4}, {5000, 4},  // past what was rendered: the newest
  };
  for (const Case& c : cases) EXPECT_EQ(kit_stamps_at(ring, c.heard).row, c.row) << c.heard;
  EXPECT_EQ(kit_stamps_at(ring, 0).order, 7);
}

TEST(KitStamps, WrapsAndAnswersOldFramesWithTheOldestKept) {
  KitStampRing ring;
  kit_stamps_reset(ring, 0, 0);
  const int32_t total = KIT_STAMP_SLOTS * 3 + 5;
  for (int32_t i = 1; i <= total; ++i) kit_stamps_push(ring, KitStamp{i * 100, i, 0});
  const int32_t oldest = total - KIT_STAMP_SLOTS + 1;
  EXPECT_EQ(ring.count, KIT_STAMP_SLOTS);
  EXPECT_EQ(kit_stamps_at(ring, 50).order, oldest);
  EXPECT_EQ(kit_stamps_at(ring, oldest * 100 + 1).order, oldest + 1);
  EXPECT_EQ(kit_stamps_at(ring, total * 100).order, total);
}

}  // namespace
