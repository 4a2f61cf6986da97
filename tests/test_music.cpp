// The show's music routines: kv.xm from the current directory, the frame
// clock as the display callback, the song position, and the kit's failures.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/host/host.h"
#include "platform/kit/kit.h"
#include "show/clock.h"
#include "show/music.h"
#include "support/child.h"
#include "support/fixture_module.h"

namespace {

// No test may need a sound card: SDL's dummy audio driver unless the
// environment names another.
[[maybe_unused]] const bool dummy_audio = setenv("SDL_AUDIODRIVER", "dummy", 0) == 0;

void configure_host(KitTime time, double hz) {
  HostConfig config;
  config.monitor = MonitorKind::OFFSCREEN;
  config.time = time;
  config.display_hz = hz;
  host_configure(config);
}

// In virtual time each display period is one callback: at 60 Hz the clock
// shows 50 after the 61st, and the position follows the song.
TEST(Music, StartsKvXmWithTheFrameClockAsItsCallback) {
  TempDir dir;
  const FixtureModule m = fixture_endless();
  write_fixture_module(dir.file("kv.xm"), m);
  const ChildResult r = run_in_child(
      [] {
        configure_host(KitTime::VIRTUAL, 60);
        music_configure();
        SongPosition before = music_position();
        music_start();
        std::printf("step %.7f\n", clock_step);
        std::printf("before %d %d\n", before.order, before.row);
        for (int i = 1; i <= 61; ++i) {
          kit_virtual_advance();
          if (i >= 60) std::printf("clock %d\n", FrameClock.load());
        }
        while (kit_audio_frames_mixed() < 5292 * 21) kit_virtual_advance();  // into row 21
        const SongPosition p = music_position();
        std::printf("at %d %d\n", p.order, p.row);
        music_stop();
        const int32_t clock = FrameClock.load();
        kit_virtual_advance();  // the kit is closed: nothing moves
        const SongPosition after = music_position();
        std::printf("after %d %d %d\n", after.order, after.row, FrameClock.load() == clock);
      },
      dir.path());
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "step 0.8333194\nbefore 0 0\nclock 49\nclock 50\nat 1 5\nafter 1 5 1\n");
  EXPECT_EQ(r.err, "");
}

TEST(Music, KitFailuresEndTheRunWithStatus255) {
  struct Case {
    const char* what;
    const char* kv_xm;  // null: no file
    const char* expected;
  } cases[] = {
      {"no kv.xm", nullptr, "MIDAS Error: kv.xm: unable to open file (No such file or directory)\n"},
      {"kv.xm not a module", "0123456789abcdef0123456789abcdef", "MIDAS Error: kv.xm: not a module"},
  };
  for (const Case& c : cases) {
    TempDir dir;
    if (c.kv_xm) write_file(dir.file("kv.xm"), c.kv_xm);
    const ChildResult r = run_in_child(
        [] {
          configure_host(KitTime::VIRTUAL, 0);
          music_configure();
          music_start();
          std::printf("started\n");
        },
        dir.path());
    EXPECT_EQ(r.status, 255) << c.what;
    EXPECT_EQ(r.out, "") << c.what;
    EXPECT_EQ(r.err.rfind(c.expected, 0), 0u) << c.what << ": " << r.err;
  }
}

// Real time under SDL's dummy driver: the clock runs while the song plays.
TEST(Music, RealTimeClockAndPositionAdvance) {
  TempDir dir;
  write_fixture_module(dir.file("kv.xm"), fixture_endless());  // 120 ms per row
  const ChildResult r = run_in_child(
      [] {
        configure_host(KitTime::REAL, 0);
        music_configure();
        music_start();
        for (int i = 0; i < 400 && FrameClock.load() < 15; ++i) kit_idle(5);
        const SongPosition p = music_position();
        music_stop();
        // 15 units are 0.3 s: row 2 is playing.
        std::printf("%d %d\n", FrameClock.load() >= 15, p.order * 16 + p.row >= 2);
      },
      dir.path());
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "1 1\n") << r.err;
}

}  // namespace
