// The frame clock: the step's arithmetic and the callbacks on which the
// clock first shows 50 units at 70 Hz and 60 Hz displays.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "show/clock.h"
#include "support/child.h"

namespace {

std::string seven_places(float x) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.7f", static_cast<double>(x));
  return buf;
}

TEST(ClockStep, FollowsTheTwoDivisionsInOrder) {
  EXPECT_EQ(seven_places(clock_step_for(17045)), "0.7142677");
  EXPECT_EQ(seven_places(clock_step_for(19886)), "0.8333194");
  // Rounded once, from the double quotient: 0x1.6db48p-1, one step above the
  // single-precision number nearest to 0.7142677.
  EXPECT_EQ(clock_step_for(17045), 0x1.6db48p-1f);
  EXPECT_EQ(clock_step_for(19886), 0x1.aaa8d6p-1f);
}

// The callback on which the clock first shows 50: one past the display rate,
// because whole timer ticks make the step a little short of 50 / rate.
TEST(ClockAdvance, FirstShowsFiftyOneCallbackLate) {
  struct Case {
    int32_t sync_ticks;
    int first_fifty;
  } cases[] = {{17045, 71}, {19886, 61}};
  for (const Case& c : cases) {
    const float step = clock_step_for(c.sync_ticks);
    float accumulator = 0.0f;
    int32_t clock = 0;
    int calls = 0;
    while (clock < 50) {
      clock = clock_advance(accumulator, step);
      ++calls;
      if (calls == 1) {
        EXPECT_EQ(clock, 0);
      }
      if (calls == 2) {
        EXPECT_EQ(clock, 1);
      }
    }
    EXPECT_EQ(calls, c.first_fifty) << c.sync_ticks;
    EXPECT_EQ(clock, 50);
  }
}

TEST(ClockAdvance, TruncatesTheUnroundedSum) {
  // (1 - 2^-24) + 2^-25 is 1 - 2^-25 in double: the truncation gives 0,
  // although the stored single-precision sum rounds up to 1.
  float accumulator = 0.99999994f;
  EXPECT_EQ(clock_advance(accumulator, 2.9802322e-8f), 0);
  EXPECT_EQ(accumulator, 1.0f);
}

// The installed callback itself, on fresh process state.
TEST(FrameClockTick, CountsFromZeroWithTheConfiguredStep) {
  const ChildResult r = run_in_child([] {
    clock_step = clock_step_for(17045);
    std::string seen;
    for (int i = 1; i <= 71; ++i) {
      frame_clock_tick();
      if (i == 1 || i == 2 || i == 70 || i == 71) seen += std::to_string(FrameClock.load()) + " ";
    }
    std::printf("%s", seen.c_str());
  });
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "0 1 49 50 ");
}

}  // namespace
