// The sound kit: virtual time follows the module's speed and tempo to the
// chunk, real time advances under SDL's dummy driver and the silent device,
// and every failure prints its "MIDAS Error: " line and exits 255.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/host/host.h"
#include "platform/kit/kit.h"
#include "platform/kit/kit_timing.h"
#include "support/child.h"
#include "support/fixture_module.h"

namespace {

// No test may need a sound card: SDL's dummy audio driver unless the
// environment names another.
[[maybe_unused]] const bool dummy_audio = setenv("SDL_AUDIODRIVER", "dummy", 0) == 0;

std::atomic<int> ticks{0};
void count_tick() { ticks.fetch_add(1); }

struct Sink {
  int64_t frames = 0;
  int64_t loud = 0;  // samples away from silence
  std::vector<int16_t> kept;
};
void sink_audio(void* ctx, const int16_t* samples, int frames) {
  Sink& s = *static_cast<Sink*>(ctx);
  s.frames += frames;
  for (int i = 0; i < 2 * frames; ++i) s.loud += samples[i] != 0;
  s.kept.insert(s.kept.end(), samples, samples + 2 * frames);
}

struct Change {
  int64_t first_frame;
  int32_t order, row;
};
void note_change(void* ctx, int64_t first_frame, int32_t, int32_t order, int32_t row) {
  auto& changes = *static_cast<std::vector<Change>*>(ctx);
  if (changes.empty() || changes.back().order != order || changes.back().row != row)
    changes.push_back(Change{first_frame, order, row});
}

class Kit : public ::testing::Test {
 protected:
  void start(KitTime time, double hz, const FixtureModule& m) {
    HostConfig config;
    config.monitor = MonitorKind::OFFSCREEN;
    config.time = time;
    config.display_hz = hz;
    config.on_audio = sink_audio;
    config.ctx = &sink;
    host_configure(config);
    write_fixture_module(dir.file("song.xm"), m);
    kit_set_defaults();
    device = kit_detect_device();
    sync = kit_get_display_sync();
    kit_init();
    module = kit_load_module(dir.file("song.xm").c_str());
    ticks = 0;
    kit_set_timer_callback(sync, count_tick);
  }
  void TearDown() override {
    kit_close();
    host_configure(HostConfig{});
  }
  TempDir dir;
  Sink sink;
  KitDevice device = KIT_DEVICE_NONE;
  int32_t sync = 0;
  KitModule* module = nullptr;
};

TEST_F(Kit, DefaultsAre44100Hz) {
  kit_set_defaults();
  EXPECT_EQ(kit_settings().mix_rate, 44100);
}

// Each advance mixes one display period into the sink, fires the callback
// once, and leaves the position at that of the last mixed frame.
TEST_F(Kit, VirtualTimeAdvancesOneDisplayPeriodAtATime) {
  const FixtureModule m{3, 8, 6, 125, 1, 4};  // 5292 frames per row
  start(KitTime::VIRTUAL, 60, m);
  EXPECT_EQ(device, KIT_DEVICE_VIRTUAL);
  EXPECT_EQ(sync, 19886);
  const KitPlayHandle handle = kit_play_module(module);
  EXPECT_NE(handle, 0u);
  EXPECT_EQ(kit_get_play_status(handle).order, 0);
  EXPECT_EQ(kit_audio_frames_mixed(), 0);
  const int periods = 3 * 60;  // 3 s: the song (2.3 s) wraps to order 1
  for (int n = 1; n <= periods; ++n) {
    kit_virtual_advance();
    const int64_t mixed = kit_audio_frames_mixed();
    ASSERT_EQ(mixed, kit_period_end_frame(n, 44100, sync));
    ASSERT_EQ(ticks.load(), n);
    int order = 0, row = 0;
    fixture_position_at(m, (mixed - 1) / fixture_frames_per_row(m), order, row);
    const KitPlayStatus s = kit_get_play_status(handle);
    ASSERT_EQ(s.order, order) << "period " << n;
    ASSERT_EQ(s.row, row) << "period " << n;
  }
  EXPECT_EQ(sink.frames, kit_audio_frames_mixed());
  EXPECT_EQ(kit_audio_frames_played(), kit_audio_frames_mixed());
  EXPECT_GT(sink.loud, sink.frames / 2);  // the notes sound
  kit_stop_module(handle);
  kit_virtual_advance();  // nothing plays: nothing moves
  EXPECT_EQ(ticks.load(), periods);
  EXPECT_EQ(sink.frames, kit_audio_frames_mixed());
}

// The order and row change in the chunk that holds the first frame of the
// row as speed and BPM predict, and the song wraps to its restart position.
TEST_F(Kit, RowsChangeWhereSpeedAndTempoPutThem) {
  const FixtureModule shapes[] = {{3, 8, 6, 125, 1, 4}, {2, 5, 3, 150, 1, 2}, {4, 4, 1, 250, 2, 4}};
  for (const FixtureModule& m : shapes) {
    start(KitTime::VIRTUAL, 70, m);
    std::vector<Change> changes;
    kit_set_chunk_observer(note_change, &changes);
    kit_play_module(module);
    const int64_t steps = int64_t{m.orders} * m.rows * 2 + 3;  // twice through and a little
    while (kit_audio_frames_mixed() < fixture_row_start_frame(m, steps)) kit_virtual_advance();
    ASSERT_GE(changes.size(), static_cast<size_t>(steps));
    for (int64_t step = 0; step < steps; ++step) {
      const Change& c = changes[static_cast<size_t>(step)];
      int order = 0, row = 0;
      fixture_position_at(m, step, order, row);
      EXPECT_EQ(c.order, order) << "step " << step;
      EXPECT_EQ(c.row, row) << "step " << step;
      const int64_t predicted = fixture_row_start_frame(m, step);
      EXPECT_LE(c.first_frame, predicted) << "step " << step;
      EXPECT_GT(c.first_frame + KIT_CHUNK_FRAMES, predicted) << "step " << step;
    }
    // The first wrap goes to the restart position.
    const Change& wrap = changes[static_cast<size_t>(m.orders * m.rows)];
    EXPECT_EQ(wrap.order, m.restart);
    EXPECT_EQ(wrap.row, 0);
    kit_close();
  }
}

// The sink receives every mixed frame once: a second of virtual time at
// 70 Hz hands it exactly the frames of 70 display periods, and the music in
// them (the fixture is not silent).
TEST_F(Kit, VirtualAudioGoesToTheSink) {
  start(KitTime::VIRTUAL, 70, FixtureModule{});
  kit_play_module(module);
  for (int i = 0; i < 70; ++i) kit_virtual_advance();
  EXPECT_EQ(sink.frames, kit_period_end_frame(70, 44100, 17045));
  EXPECT_GT(sink.loud, 0);
}

// Real time through SDL's dummy driver (ctest sets it): the position and the
// callback follow the audio clock, never ahead of the wall clock.
TEST_F(Kit, RealTimeAdvancesWithTheAudioClock) {
  const FixtureModule m = fixture_endless();  // 5292 frames (120 ms) per row
  start(KitTime::REAL, 0, m);
  EXPECT_TRUE(device == KIT_DEVICE_AUDIO || device == KIT_DEVICE_SILENT);
  EXPECT_EQ(sync, 17045);  // no window: 70 Hz
  const auto t0 = std::chrono::steady_clock::now();
  const KitPlayHandle handle = kit_play_module(module);
  for (int i = 0; i < 400 && kit_audio_frames_played() < 44100 / 2; ++i) kit_idle(5);
  kit_stop_module(handle);
  const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  const int64_t played = kit_audio_frames_played();
  const KitPlayStatus s = kit_get_play_status(handle);
  ASSERT_GE(played, 44100 / 2) << "the device took no audio";
  // Never faster than real time (allowing the device's own queue).
  EXPECT_LE(played, static_cast<int64_t>(wall * 44100) + 8192);
  // The position is that of the last frame heard, to within a chunk.
  const int64_t frames_per_row = fixture_frames_per_row(m);
  const int64_t step = s.order * m.rows + s.row;
  EXPECT_GE(step, (played - 1) / frames_per_row);
  EXPECT_LE(step, (played - 1 + KIT_CHUNK_FRAMES) / frames_per_row);
  // One callback per display period of audio heard.
  EXPECT_EQ(ticks.load(), kit_periods_elapsed(played, 44100, sync));
  // Stopped: the callback stays silent.
  const int after_stop = ticks.load();
  kit_idle(50);
  EXPECT_EQ(ticks.load(), after_stop);
}

// In real time the device's thread plays from the tape while this thread
// records it on, and past its end takes the recording's own instance over:
// the position heard keeps following the song from its start.
TEST_F(Kit, RealTimePlaysFromTheTapeWhileItIsRecorded) {
  const FixtureModule m = fixture_endless();  // 5292 frames (120 ms) per row
  start(KitTime::REAL, 0, m);
  const KitPlayHandle handle = kit_play_module(module);
  kit_pause(handle, true);
  kit_tape_begin(handle, 44100 / 2);
  for (int n = 0; n < 10; ++n) ASSERT_TRUE(kit_tape_period(nullptr));
  kit_tape_cue(handle, 0);
  kit_pause(handle, false);
  while (kit_tape_period(nullptr)) kit_idle(2);
  kit_tape_finish();
  for (int i = 0; i < 400 && kit_audio_frames_played() < 44100; ++i) kit_idle(5);
  kit_pause(handle, true);
  const int64_t played = kit_audio_frames_played();
  const KitPlayStatus s = kit_get_play_status(handle);
  ASSERT_GE(played, 44100) << "the device took no audio";
  const int64_t frames_per_row = fixture_frames_per_row(m);
  const int64_t step = s.order * m.rows + s.row;
  EXPECT_GE(step, (played - 1) / frames_per_row);
  EXPECT_LE(step, (played - 1 + KIT_CHUNK_FRAMES) / frames_per_row);
  kit_stop_module(handle);
}

// A paused play stands still in virtual time; a step moves it one period as
// an advance would, and a restart plays from the start of a row as a fresh
// load does, the counters from 0.
TEST_F(Kit, PauseStepAndRestartInVirtualTime) {
  const FixtureModule m{4, 8, 6, 125, 1, 4};  // 5292 frames per row
  start(KitTime::VIRTUAL, 60, m);
  const KitPlayHandle handle = kit_play_module(module);
  EXPECT_EQ(kit_current_play(), handle);
  EXPECT_EQ(kit_play_info(handle).orders, 4);
  EXPECT_EQ(kit_play_order_rows(handle, 3), 8);
  EXPECT_EQ(kit_play_order_rows(handle, 4), 0) << "beyond the song";
  for (int n = 0; n < 10; ++n) kit_virtual_advance();
  kit_pause(handle, true);
  EXPECT_TRUE(kit_paused(handle));
  const int64_t mixed = kit_audio_frames_mixed();
  for (int n = 0; n < 5; ++n) kit_virtual_advance();
  EXPECT_EQ(kit_audio_frames_mixed(), mixed) << "paused: nothing moves";
  EXPECT_EQ(ticks.load(), 10);
  EXPECT_EQ(kit_display_periods(), 10);
  kit_step(handle);
  EXPECT_EQ(kit_audio_frames_mixed(), kit_period_end_frame(11, 44100, sync));
  EXPECT_EQ(ticks.load(), 11);
  EXPECT_EQ(kit_display_periods(), 11);
  const int64_t heard_sink = sink.frames;
  kit_pause(handle, false);
  kit_virtual_advance();
  EXPECT_EQ(kit_audio_frames_mixed(), kit_period_end_frame(12, 44100, sync));
  EXPECT_EQ(sink.frames - heard_sink, kit_period_frames(11, 44100, sync)) << "only advances reach the host";

  // From the start of 2:0: the row changes come at the fixture's spacing
  // counted from there.
  kit_restart(handle, 2, 0);
  EXPECT_FALSE(kit_paused(handle));
  EXPECT_EQ(kit_audio_frames_mixed(), 0);
  EXPECT_EQ(kit_display_periods(), 0);
  EXPECT_EQ(kit_get_play_status(handle).order, 2);
  EXPECT_EQ(kit_get_play_status(handle).row, 0);
  for (int n = 1; n <= 60; ++n) {
    kit_virtual_advance();
    int order = 0, row = 0;
    fixture_position_at(m, 2 * m.rows + (kit_audio_frames_mixed() - 1) / fixture_frames_per_row(m), order,
                        row);
    ASSERT_EQ(kit_get_play_status(handle).order, order) << "period " << n;
    ASSERT_EQ(kit_get_play_status(handle).row, row) << "period " << n;
  }
  kit_stop_module(handle);
}

// The tape records the song period by period with the positions a play
// reports; a play cued from it goes on with the unbroken play's samples,
// and past the tape's end the recording's own instance carries on seamlessly.
TEST_F(Kit, TapeCuesContinueAnUnbrokenPlay) {
  const FixtureModule m{4, 8, 6, 125, 1, 4};
  start(KitTime::VIRTUAL, 144, m);
  const KitPlayHandle handle = kit_play_module(module);
  std::vector<KitPlayStatus> positions;
  for (int n = 0; n < 40; ++n) {
    kit_virtual_advance();
    positions.push_back(kit_get_play_status(handle));
  }
  const std::vector<int16_t> unbroken = sink.kept;
  ASSERT_EQ(unbroken.size(), 2 * static_cast<size_t>(kit_period_end_frame(40, 44100, sync)));

  kit_pause(handle, true);
  kit_tape_begin(handle, kit_period_end_frame(30, 44100, sync));
  for (int n = 0; n < 30; ++n) {
    KitPlayStatus pos{};
    ASSERT_TRUE(kit_tape_period(&pos)) << n;
    EXPECT_EQ(pos.order, positions[n].order) << "period " << n;
    EXPECT_EQ(pos.row, positions[n].row) << "period " << n;
  }
  EXPECT_FALSE(kit_tape_period(nullptr)) << "full";
  EXPECT_EQ(kit_tape_periods(), 30);
  EXPECT_EQ(kit_tape_frames(), kit_period_end_frame(30, 44100, sync));
  kit_tape_finish();

  kit_tape_cue(handle, 20);
  EXPECT_EQ(kit_display_periods(), 20);
  EXPECT_EQ(kit_audio_frames_mixed(), kit_period_end_frame(20, 44100, sync));
  EXPECT_EQ(kit_get_play_status(handle).row, positions[19].row);
  sink.kept.clear();
  ticks = 0;
  kit_pause(handle, false);
  for (int n = 20; n < 40; ++n) {
    kit_virtual_advance();
    EXPECT_EQ(kit_get_play_status(handle).order, positions[n].order) << "period " << n;
    EXPECT_EQ(kit_get_play_status(handle).row, positions[n].row) << "period " << n;
  }
  EXPECT_EQ(ticks.load(), 20);
  const size_t from = 2 * static_cast<size_t>(kit_period_end_frame(20, 44100, sync));
  ASSERT_EQ(sink.kept.size(), unbroken.size() - from);
  EXPECT_TRUE(
      std::equal(sink.kept.begin(), sink.kept.end(), unbroken.begin() + static_cast<std::ptrdiff_t>(from)))
      << "from the tape, then from the recording's instance past its end";
  kit_stop_module(handle);
}

// In real time a pause stops the sound, the position and the callback
// together, and they go on from there when it resumes.
TEST_F(Kit, PauseHoldsTheRealTimeClock) {
  start(KitTime::REAL, 0, fixture_endless());
  const KitPlayHandle handle = kit_play_module(module);
  for (int i = 0; i < 400 && ticks.load() < 5; ++i) kit_idle(5);
  kit_pause(handle, true);
  const int held_ticks = ticks.load();
  const int64_t held_frames = kit_audio_frames_played();
  const KitPlayStatus held = kit_get_play_status(handle);
  ASSERT_GE(held_ticks, 5);
  kit_idle(100);
  EXPECT_EQ(ticks.load(), held_ticks);
  EXPECT_EQ(kit_audio_frames_played(), held_frames);
  EXPECT_EQ(kit_get_play_status(handle).row, held.row);
  kit_pause(handle, false);
  for (int i = 0; i < 400 && ticks.load() < held_ticks + 5; ++i) kit_idle(5);
  EXPECT_GE(ticks.load(), held_ticks + 5) << "playing again";
  EXPECT_GT(kit_audio_frames_played(), held_frames);
  kit_stop_module(handle);
}

// With no audio device the silent device plays on its own clock, after one
// line on stderr and nothing else: neither with no driver at all, nor with
// ALSA failing to open, whose library would print its own lines. An ALSA
// configuration without a default device fails the open the way a machine
// without a sound card does, wherever the test runs.
TEST(KitSilent, PlaysWithoutAnAudioDevice) {
  TempDir dir;
  write_fixture_module(dir.file("song.xm"), fixture_endless());
  write_file(dir.file("no-card.conf"), "");
  for (const char* driver : {"no-such-driver", "alsa"}) {
    const ChildResult r = run_in_child(
        [&] {
          setenv("SDL_AUDIODRIVER", driver, 1);
          setenv("ALSA_CONFIG_PATH", dir.file("no-card.conf").c_str(), 1);
          kit_set_defaults();
          const KitDevice device = kit_detect_device();
          kit_init();
          KitModule* module = kit_load_module("song.xm");
          kit_set_timer_callback(kit_get_display_sync(), count_tick);
          const KitPlayHandle handle = kit_play_module(module);
          while (kit_audio_frames_played() < 44100 / 4) kit_idle(5);
          const KitPlayStatus s = kit_get_play_status(handle);
          kit_stop_module(handle);
          kit_free_module(module);
          kit_close();
          // A quarter second: row 2 is playing, 17 display periods have passed.
          std::printf("%d %d %d\n", device, s.order * 16 + s.row >= 2, ticks.load() >= 17);
        },
        dir.path());
    ASSERT_EQ(r.status, 0) << driver << ": " << r.err;
    EXPECT_EQ(r.out, "2 1 1\n") << driver;
    EXPECT_EQ(r.err.rfind("no sound device (", 0), 0u) << driver << ": " << r.err;
    EXPECT_TRUE(r.err.ends_with("): playing without sound\n")) << driver << ": " << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << driver << ": " << r.err;
  }
}

// Failures: the kit closes itself, says why on stderr, exits 255.
TEST(KitFailure, PrintsItsLineAndExits255) {
  struct Case {
    const char* what;
    const char* file;  // written as song.xm when not null
    std::string expected;
    void (*run)();
  } cases[] = {
      {"missing file", nullptr, "MIDAS Error: song.xm: unable to open file (No such file or directory)\n",
       [] {
         kit_set_defaults();
         kit_init();
         kit_load_module("song.xm");
       }},
      {"not a module", "this is plainly not a module of any kind, just some text",
       "MIDAS Error: song.xm: not a module",
       [] {
         kit_init();
         kit_load_module("song.xm");
       }},
      {"empty file", "", "MIDAS Error: song.xm: not a module",
       [] {
         kit_init();
         kit_load_module("song.xm");
       }},
      {"a directory", nullptr, "MIDAS Error: .: unable to open file",
       [] {
         kit_init();
         kit_load_module(".");
       }},
      {"load before init", nullptr, "MIDAS Error: the sound kit is not initialised\n",
       [] { kit_load_module("song.xm"); }},
      {"stale play handle", nullptr, "MIDAS Error: invalid play handle\n",
       [] {
         kit_init();
         kit_get_play_status(42);
       }},
      {"while playing in real time", "fixture", "MIDAS Error: stopped on purpose\n",
       [] {
         kit_init();
         kit_play_module(kit_load_module("song.xm"));
         kit_idle(50);
         kit_error("stopped on purpose");
       }},
  };
  for (const Case& c : cases) {
    TempDir dir;
    if (c.file && std::string(c.file) == "fixture")
      write_fixture_module(dir.file("song.xm"), FixtureModule{});
    else if (c.file)
      write_file(dir.file("song.xm"), c.file);
    const ChildResult r = run_in_child(c.run, dir.path());
    EXPECT_EQ(r.status, 255) << c.what << ": " << r.err;
    EXPECT_EQ(r.signal, 0) << c.what;
    EXPECT_EQ(r.err.rfind(c.expected, 0), 0u) << c.what << ": " << r.err;
    // A failed load adds one line naming the file and the folder searched.
    const std::string rest = r.err.substr(r.err.find('\n') + 1);
    const bool about_a_file = c.expected.find("song.xm:") != std::string::npos || c.expected.find(".:") == 13;
    const std::string place = std::string(program_invocation_short_name) + ": the data file was " +
                              (c.expected.find(".:") == 13 ? "." : "song.xm") + " in the folder " +
                              std::filesystem::canonical(dir.path()).string() + "\n";
    EXPECT_EQ(rest, about_a_file ? place : "") << c.what;
    EXPECT_EQ(r.out, "") << c.what;
  }
}

}  // namespace
