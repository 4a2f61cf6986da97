// kvtool watch in virtual time over fixture data, its keys pushed through the
// console from the monitor's frame hook: seeks land on the frames a render
// writes there, a pause holds picture and time, steps go one frame either
// way, the heads-up display sits over the view only, F12 saves that view.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "platform/host/console.h"
#include "platform/host/host.h"
#include "platform/host/monitor.h"
#include "platform/kit/kit.h"
#include "platform/kit/kit_timing.h"
#include "platform/native/screenshot.h"
#include "player/hud_font.h"
#include "player/watch_session.h"
#include "show/clock.h"
#include "show/fade.h"
#include "show/music.h"
#include "show/timeline.h"
#include "support/child.h"
#include "support/fixture_data.h"
#include "support/fixture_module.h"
#include "support/png_read.h"

namespace {

// Eight orders of 32 rows, 2205 audio frames a row: 5:0 is 8 s in, frame 480
// at 60 Hz. The song loops and never reaches the show's end.
const FixtureModule SONG{8, 32, 3, 150, 0, 4};

uint64_t digest(const uint8_t* bytes, size_t n) {
  uint64_t h = 14695981039346656037ull;
  for (size_t i = 0; i < n; ++i) h = (h ^ bytes[i]) * 1099511628211ull;
  return h;
}

// What the watch had on the screen at one call of the frame hook.
struct Shot {
  uint64_t hash = 0;
  long long frame = 0;
  int order = 0, row = 0;
  int paused = 0, end = 0, replays = 0, exact = 0, landings = 0;
  int clock = 0;      // FrameClock now
  int kit_order = 0;  // the song position now
  int kit_row = 0;
};

// A run's script: keys to push after the hook's n-th call (from 1), and
// views to save to files. The run ends with the last key list's Escape.
struct Script {
  std::map<int, std::vector<int>> keys;
  std::map<int, std::string> save;  // call -> file name for the raw RGB view
  std::map<int, bool> screenshot;   // call -> press F12 after it
  int hud_lines_at = 0;             // call at which to print the display's lines
  int calls = 0;
  std::vector<Shot> shots;
  // The sound handed out in virtual time, by the audio frame it starts at.
  std::map<int64_t, std::vector<int16_t>> audio;
};

void on_audio(void* ctx, const int16_t* samples, int frames) {
  Script& s = *static_cast<Script*>(ctx);
  const int64_t first = kit_audio_frames_mixed() - frames;
  s.audio[first].assign(samples, samples + 2 * frames);
}

void on_frame(void* ctx, const uint8_t* rgb, int w, int h) {
  Script& s = *static_cast<Script*>(ctx);
  ++s.calls;
  const WatchState& st = watch_state();
  const SongPosition pos = music_position();
  Shot shot;
  shot.hash = digest(rgb, size_t(w) * h * 3);
  shot.frame = st.shown.frame;
  shot.order = st.shown.order;
  shot.row = st.shown.row;
  shot.paused = st.paused;
  shot.end = st.at_end;
  shot.replays = static_cast<int>(st.replays);
  shot.landings = static_cast<int>(st.landings);
  shot.exact = st.exact;
  shot.clock = FrameClock.load();
  shot.kit_order = pos.order & 0xFF;
  shot.kit_row = pos.row & 0xFF;
  s.shots.push_back(shot);
  if (s.save.count(s.calls))
    write_file(s.save[s.calls], std::string(reinterpret_cast<const char*>(rgb), size_t(w) * h * 3));
  if (s.screenshot.count(s.calls)) {
    std::string saved;
    if (!monitor_save_view(&saved)) std::fprintf(stderr, "screenshot failed\n");
  }
  if (s.calls == s.hud_lines_at)
    for (const std::string& line :
         watch_hud_lines(st.shown, 60, WatchAudio{5.8, -1}, "paused", watch_rate_now()))
      std::fprintf(stderr, "hud|%s\n", line.c_str());
  if (s.keys.count(s.calls))
    for (int k : s.keys[s.calls]) console_push_key(k);
  if (s.calls > 5000) console_push_key(KEY_ESCAPE);  // a script that never ends
}

std::vector<Shot> parse_shots(const std::string& err) {
  std::vector<Shot> shots;
  std::istringstream in(err);
  std::string line;
  while (std::getline(in, line)) {
    Shot s;
    unsigned long long hash = 0;
    if (std::sscanf(line.c_str(), "shot %llx %lld %d:%d p%d e%d r%d x%d c%d k%d:%d l%d", &hash, &s.frame,
                    &s.order, &s.row, &s.paused, &s.end, &s.replays, &s.exact, &s.clock, &s.kit_order,
                    &s.kit_row, &s.landings) == 12) {
      s.hash = hash;
      shots.push_back(s);
    }
  }
  return shots;
}

struct WatchRun {
  ChildResult result;
  std::vector<Shot> shots;
  std::map<int64_t, std::vector<int16_t>> audio;
};

// The folder with the fixture archive and a song, where renders and watch
// runs happen.
struct Stage {
  TempDir dir;
  explicit Stage(const FixtureModule& m) {
    write_fixture_archive(dir.file("kv.dat"));
    write_fixture_module(dir.file("kv.xm"), m);
  }

  // kvtool render's PNG frames, as hashes of their RGB bytes.
  std::vector<uint64_t> render(const std::vector<std::string>& args, const std::string& folder) const {
    std::vector<std::string> argv = {KVTOOL_PATH, "render", "--png", folder};
    argv.insert(argv.end(), args.begin(), args.end());
    const ChildResult r = run_program(argv, dir.path());
    EXPECT_EQ(r.status, 0) << r.err;
    std::vector<uint64_t> hashes;
    for (int i = 0;; ++i) {
      char name[64];
      std::snprintf(name, sizeof name, "%s/frame_%06d.png", folder.c_str(), i);
      Picture p;
      if (!read_png(dir.file(name), &p)) break;
      hashes.push_back(digest(p.rgb.data(), p.rgb.size()));
    }
    return hashes;
  }

  // A watch run at `hz`; with `sound`, the audio it mixed is written to
  // sound.raw as (first frame, frame count, samples) records.
  WatchRun watch(const WatchOptions& options, Script script, int hz = 60, bool sound = false) const {
    WatchRun run;
    const std::string raw = dir.file("sound.raw");
    run.result = run_in_child(
        [&] {
          HostConfig config = host_headless(hz);
          config.on_frame = on_frame;
          if (sound) config.on_audio = on_audio;
          config.ctx = &script;
          const int status = watch_run(options, config);
          for (const Shot& s : script.shots)
            std::fprintf(stderr, "shot %016llx %lld %d:%d p%d e%d r%d x%d c%d k%d:%d l%d\n",
                         static_cast<unsigned long long>(s.hash), s.frame, s.order, s.row, s.paused, s.end,
                         s.replays, s.exact, s.clock, s.kit_order, s.kit_row, s.landings);
          std::string bytes;
          for (const auto& [first, samples] : script.audio) {
            const int64_t head[2] = {first, static_cast<int64_t>(samples.size() / 2)};
            bytes.append(reinterpret_cast<const char*>(head), sizeof head);
            bytes.append(reinterpret_cast<const char*>(samples.data()), samples.size() * 2);
          }
          if (sound) write_file(raw, bytes);
          std::exit(status);
        },
        dir.path());
    run.shots = parse_shots(run.result.err);
    if (sound) {
      const std::string bytes = read_file(raw);
      for (size_t at = 0; at + 16 <= bytes.size();) {
        int64_t head[2];
        std::memcpy(head, bytes.data() + at, sizeof head);
        at += sizeof head;
        std::vector<int16_t>& samples = run.audio[head[0]];
        samples.resize(static_cast<size_t>(2 * head[1]));
        std::memcpy(samples.data(), bytes.data() + at, samples.size() * 2);
        at += samples.size() * 2;
      }
    }
    return run;
  }

  // kvtool render's sound track, as samples.
  std::vector<int16_t> render_wav(const std::vector<std::string>& args) const {
    std::vector<std::string> argv = {KVTOOL_PATH, "render", "--wav", "full.wav"};
    argv.insert(argv.end(), args.begin(), args.end());
    const ChildResult r = run_program(argv, dir.path());
    EXPECT_EQ(r.status, 0) << r.err;
    const std::string wav = read_file(dir.file("full.wav"));
    std::vector<int16_t> samples(wav.size() > 44 ? (wav.size() - 44) / 2 : 0);
    if (!samples.empty()) std::memcpy(samples.data(), wav.data() + 44, samples.size() * 2);
    return samples;
  }
};

WatchOptions start_at(int order, int row, bool paused) {
  WatchOptions o;
  o.start = true;
  o.start_order = order;
  o.start_row = row;
  o.paused = paused;
  return o;
}

// Right five times at once from the first frame: one seek, to 5:0, on the
// frame a render skipping there writes first; playing on gives the render's
// next frames.
TEST(Watch, KeysPressedTogetherMakeOneSeek) {
  const Stage stage(SONG);
  const std::vector<uint64_t> ref = stage.render({"--skip-to", "5:0", "--frames", "3"}, "ref");
  const std::vector<uint64_t> start = stage.render({"--frames", "1"}, "start");
  ASSERT_EQ(ref.size(), 3u);
  ASSERT_EQ(start.size(), 1u);

  Script script;
  script.keys[1] = {KEY_RIGHT, KEY_RIGHT, KEY_RIGHT, KEY_RIGHT, KEY_RIGHT};
  script.keys[4] = {KEY_ESCAPE};
  const WatchRun run = stage.watch(WatchOptions{}, script);
  ASSERT_EQ(run.result.status, 0) << run.result.err;
  ASSERT_EQ(run.shots.size(), 4u) << run.result.err;
  const std::vector<Shot>& s = run.shots;
  EXPECT_EQ(s[0].hash, start[0]) << "the first frame is the show's first";
  EXPECT_EQ(s[1].order, 5);
  EXPECT_EQ(s[1].row, 0);
  EXPECT_EQ(s[1].landings, 1) << "five keys, one seek";
  EXPECT_EQ(s[1].replays, 0) << "landed from a kept state, not replayed from the top";
  EXPECT_EQ(s[1].hash, ref[0]) << "landed on the frame render --skip-to 5:0 writes";
  EXPECT_EQ(s[2].hash, ref[1]) << "and plays on as the render does";
  EXPECT_EQ(s[3].hash, ref[2]);
  EXPECT_EQ(s[3].frame, s[1].frame + 2);
}

// At 60 and 144 Hz: seeks back and forward land on the frames a render at
// that rate writes there, and the sound mixed before and after them is the
// render's, sample for sample, at the same audio frames.
TEST(Watch, SeeksAreExactAtTheDisplayRateSoundIncluded) {
  const Stage stage(SONG);
  for (const int hz : {60, 144}) {
    SCOPED_TRACE(hz);
    const std::string fps = std::to_string(hz);
    const std::vector<uint64_t> at5 =
        stage.render({"--fps", fps, "--skip-to", "5:0", "--frames", "1"}, "r5" + fps);
    const std::vector<uint64_t> at4 =
        stage.render({"--fps", fps, "--skip-to", "4:0", "--frames", "3"}, "r4" + fps);
    const std::vector<uint64_t> at6 =
        stage.render({"--fps", fps, "--skip-to", "6:0", "--frames", "1"}, "r6" + fps);
    ASSERT_EQ(at5.size(), 1u);
    ASSERT_EQ(at4.size(), 3u);
    ASSERT_EQ(at6.size(), 1u);
    const std::vector<int16_t> wav = stage.render_wav({"--fps", fps, "--frames", std::to_string(hz * 14)});
    Script script;
    script.keys[3] = {KEY_LEFT};
    script.keys[6] = {KEY_RIGHT, KEY_RIGHT};
    script.keys[8] = {KEY_ESCAPE};
    const WatchRun run = stage.watch(start_at(5, 0, false), script, hz, true);
    ASSERT_EQ(run.result.status, 0) << run.result.err;
    ASSERT_EQ(run.shots.size(), 8u) << run.result.err;
    const std::vector<Shot>& s = run.shots;
    EXPECT_EQ(s[0].hash, at5[0]);
    EXPECT_EQ(s[3].hash, at4[0]) << "back one order";
    EXPECT_EQ(s[4].hash, at4[1]);
    EXPECT_EQ(s[5].hash, at4[2]);
    EXPECT_EQ(s[6].hash, at6[0]) << "on two orders";
    EXPECT_EQ(s[7].landings, 3);
    // Every period of sound handed out, the last ones after the last seek.
    int64_t last = -1;
    for (const auto& [first, samples] : run.audio) {
      ASSERT_LE(static_cast<size_t>(2 * first) + samples.size(), wav.size()) << first;
      EXPECT_TRUE(std::equal(samples.begin(), samples.end(), wav.begin() + 2 * first))
          << "at frame " << first;
      last = first;
    }
    EXPECT_GE(run.audio.size(), 4u);
    EXPECT_GT(last, static_cast<int64_t>(s[6].frame) * 44100 / hz) << "sound after the seek to 6:0";
    // A landing while playing hands out its own frame's period first, where
    // a render skipping there starts its sound, not the period after it.
    const int32_t sync = kit_sync_ticks_for(hz);
    for (const size_t i : {size_t{0}, size_t{3}, size_t{6}})
      EXPECT_EQ(run.audio.count(kit_period_end_frame(s[i].frame, 44100, sync)), 1u)
          << "the sound of the landing on frame " << s[i].frame;
  }
}

// Up and Down move 16 rows across order positions, Left one order back,
// Home to the first frame; a position reached by rows is the same frame.
// Each seek shows its frame, then the held loop shows it again.
TEST(Watch, RowAndOrderKeysMoveFromTheFrameOnTheScreen) {
  const Stage stage(SONG);
  const std::vector<uint64_t> ref = stage.render({"--skip-to", "5:0", "--frames", "1"}, "ref");
  const std::vector<uint64_t> start = stage.render({"--frames", "1"}, "start");
  ASSERT_EQ(ref.size(), 1u);
  Script script;
  script.keys[2] = {KEY_DOWN};
  script.keys[4] = {KEY_DOWN, KEY_DOWN};
  script.keys[6] = {KEY_UP, KEY_UP, KEY_UP};
  script.keys[8] = {KEY_LEFT};
  script.keys[10] = {KEY_HOME};
  script.keys[12] = {KEY_ESCAPE};
  const WatchRun run = stage.watch(start_at(5, 0, true), script);
  ASSERT_EQ(run.result.status, 0) << run.result.err;
  ASSERT_EQ(run.shots.size(), 12u) << run.result.err;
  const int expected[6][2] = {{5, 0}, {5, 16}, {6, 16}, {5, 0}, {4, 0}, {0, 0}};
  for (int i = 0; i < 12; ++i) {
    EXPECT_EQ(run.shots[i].order, expected[i / 2][0]) << "shot " << i;
    EXPECT_EQ(run.shots[i].row, expected[i / 2][1]) << "shot " << i;
    EXPECT_EQ(run.shots[i].landings, i / 2 + 1) << "shot " << i;
    EXPECT_EQ(run.shots[i].paused, 1) << "seeks keep the pause";
    EXPECT_EQ(run.shots[i].replays, 0) << "shot " << i;
  }
  EXPECT_EQ(run.shots[0].hash, ref[0]);
  EXPECT_EQ(run.shots[6].hash, ref[0]) << "back at 5:0 by rows: the same frame";
  EXPECT_EQ(run.shots[10].frame, 0);
  EXPECT_EQ(run.shots[10].hash, start[0]);
}

// Space holds the picture, the song position and the clock while frames go
// by; Space again plays on with the very next frame of the render.
TEST(Watch, PauseHoldsPictureAndTimeTogether) {
  const Stage stage(SONG);
  const std::vector<uint64_t> ref = stage.render({"--skip-to", "5:0", "--frames", "2"}, "ref");
  ASSERT_EQ(ref.size(), 2u);
  Script script;
  script.keys[1] = {' '};
  script.keys[30] = {' '};
  script.keys[31] = {KEY_ESCAPE};
  const WatchRun run = stage.watch(start_at(5, 0, false), script);
  ASSERT_EQ(run.result.status, 0) << run.result.err;
  ASSERT_EQ(run.shots.size(), 31u);
  const std::vector<Shot>& s = run.shots;
  EXPECT_EQ(s[0].hash, ref[0]);
  for (int i = 1; i < 30; ++i) {
    EXPECT_EQ(s[i].paused, 1);
    EXPECT_EQ(s[i].hash, ref[0]) << "held frame " << i;
    EXPECT_EQ(s[i].frame, s[0].frame);
    EXPECT_EQ(s[i].clock, s[1].clock) << "the clock stands";
    EXPECT_EQ(s[i].kit_order, s[1].kit_order);
    EXPECT_EQ(s[i].kit_row, s[1].kit_row);
  }
  EXPECT_EQ(s[30].paused, 0);
  EXPECT_EQ(s[30].hash, ref[1]) << "resumed with the next frame";
  EXPECT_EQ(s[30].frame, s[0].frame + 1);
}

// Held, '.' draws the next frame and ',' goes back one: each the frame the
// render has there; two ',' at once go back two.
TEST(Watch, StepsGoOneFrameEitherWay) {
  const Stage stage(SONG);
  const std::vector<uint64_t> ref = stage.render({"--skip-to", "5:0", "--frames", "3"}, "ref");
  ASSERT_EQ(ref.size(), 3u);
  Script script;
  script.keys[2] = {'.'};
  script.keys[4] = {'.'};
  script.keys[6] = {','};
  script.keys[8] = {',', ','};
  script.keys[10] = {KEY_ESCAPE};
  const WatchRun run = stage.watch(start_at(5, 0, true), script);
  ASSERT_EQ(run.result.status, 0) << run.result.err;
  const std::vector<Shot>& s = run.shots;
  // Each step shows its frame, then the held loop shows it again.
  ASSERT_EQ(s.size(), 10u);
  const int refs[8] = {0, 0, 1, 1, 2, 2, 1, 1};
  for (int i = 0; i < 8; ++i) {
    EXPECT_EQ(s[i].hash, ref[refs[i]]) << "shot " << i;
    EXPECT_EQ(s[i].frame, s[0].frame + refs[i]) << "shot " << i;
  }
  for (const Shot& shot : s) EXPECT_EQ(shot.paused, 1);
  EXPECT_EQ(s[8].frame, s[0].frame - 1) << "one before the first frame at 5:0";
  EXPECT_NE(s[8].hash, ref[0]);
  EXPECT_EQ(s[9].landings, 3);
}

// Tab lays the display over the monitor's view only: outside its box the view
// is the frame; the show's own frame comes back whole with Tab again. F12
// saves the view as shown, display and all, under the next free number.
TEST(Watch, HeadsUpDisplayAndScreenshotsAreTheMonitorsView) {
  // Patterns of 64 rows, as the show's tables expect: 5:0 is 16 s in.
  const Stage stage(FixtureModule{8, 64, 3, 150, 0, 4});
  const std::vector<uint64_t> ref = stage.render({"--skip-to", "5:0", "--frames", "1"}, "ref");
  ASSERT_EQ(ref.size(), 1u);
  write_file(stage.dir.file("korvane_0001.png"), "taken");
  Script script;
  script.keys[2] = {KEY_TAB};
  script.save[3] = stage.dir.file("hud.rgb");
  script.screenshot[3] = true;
  script.hud_lines_at = 3;
  script.keys[3] = {KEY_TAB};
  script.screenshot[4] = true;
  script.keys[4] = {KEY_ESCAPE};
  const WatchRun run = stage.watch(start_at(5, 0, true), script);
  ASSERT_EQ(run.result.status, 0) << run.result.err;
  ASSERT_EQ(run.shots.size(), 4u);
  EXPECT_EQ(run.shots[1].hash, ref[0]);
  EXPECT_NE(run.shots[2].hash, ref[0]) << "the display is drawn";
  EXPECT_EQ(run.shots[3].hash, ref[0]) << "and leaves the frame as it was";

  Picture frame;
  ASSERT_TRUE(read_png(stage.dir.file("ref/frame_000000.png"), &frame));
  const std::string hud = read_file(stage.dir.file("hud.rgb"));
  ASSERT_EQ(hud.size(), frame.rgb.size());
  // The box: the rows and columns where the two differ.
  int right = -1, bottom = -1;
  for (int y = 0; y < frame.height; ++y)
    for (int x = 0; x < frame.width; ++x) {
      const size_t i = (size_t(y) * frame.width + x) * 3;
      if (std::memcmp(&hud[i], &frame.rgb[i], 3) != 0) {
        right = std::max(right, x);
        bottom = std::max(bottom, y);
      }
    }
  EXPECT_GT(right, 300) << "five lines of text";
  EXPECT_LT(right, 640);
  EXPECT_GT(bottom, 40);
  EXPECT_LT(bottom, 120) << "over the top of the view only";

  // The display's lines name the position and the timeline and fade rows of
  // the frame on the screen.
  std::vector<std::string> lines;
  std::istringstream err(run.result.err);
  for (std::string line; std::getline(err, line);)
    if (line.rfind("hud|", 0) == 0) lines.push_back(line.substr(4));
  ASSERT_EQ(lines.size(), 5u) << run.result.err;
  // The first frame at or past 5:0 is the one whose period ends in that row,
  // just after 16 s; the time is the audio heard when it was drawn.
  char head[64];
  std::snprintf(head, sizeof head, "05:00  frame %lld  %.2f s", run.shots[2].frame,
                run.shots[2].frame / 60.0);
  EXPECT_EQ(lines[0].rfind(head, 0), 0u) << lines[0];
  EXPECT_EQ(run.shots[2].frame, 961);
  const size_t clock_at = lines[0].find("FrameClock ");
  ASSERT_NE(clock_at, std::string::npos) << lines[0];
  EXPECT_NEAR(std::atoi(lines[0].c_str() + clock_at + 11), 800, 1) << "50 a second, 16 s in";
  EXPECT_EQ(lines[1], "timeline 8 at 05:00: mask wipe 0x05 (5+6)");
  EXPECT_EQ(lines[2].rfind("fade ", 0), 0u) << lines[2];
  EXPECT_NE(lines[2].find(", brightness"), std::string::npos) << lines[2];
  EXPECT_EQ(lines[3], "60.0 fps  audio latency 5.8 ms  paused");
  EXPECT_EQ(lines[4], "display 60 Hz");

  // F12 took korvane_0002.png (0001 was there) with the display, then 0003 without.
  EXPECT_EQ(read_file(stage.dir.file("korvane_0001.png")), "taken");
  Picture shot;
  ASSERT_TRUE(read_png(stage.dir.file("korvane_0002.png"), &shot));
  EXPECT_EQ(shot.width, 640);
  EXPECT_EQ(shot.height, 480);
  EXPECT_TRUE(std::string(shot.rgb.begin(), shot.rgb.end()) == hud) << "the PNG is the view shown";
  ASSERT_TRUE(read_png(stage.dir.file("korvane_0003.png"), &shot));
  EXPECT_EQ(digest(shot.rgb.data(), shot.rgb.size()), ref[0]);
  EXPECT_NE(run.result.err.find("saved the screen as korvane_0003.png (640x480)"), std::string::npos)
      << run.result.err;
}

// A host that draws the display itself (the page, over its canvas) gets the
// show's frame alone in the monitor's view, with the display on too.
TEST(Watch, AHostThatDrawsTheDisplayGetsTheFrameAlone) {
  const Stage stage(FixtureModule{8, 64, 3, 150, 0, 4});
  const std::vector<uint64_t> ref = stage.render({"--skip-to", "5:0", "--frames", "1"}, "ref");
  ASSERT_EQ(ref.size(), 1u);
  Script script;
  script.keys[2] = {KEY_TAB};
  script.keys[3] = {KEY_ESCAPE};
  WatchOptions options = start_at(5, 0, true);
  options.host_draws_hud = true;
  const WatchRun run = stage.watch(options, script);
  ASSERT_EQ(run.result.status, 0) << run.result.err;
  ASSERT_EQ(run.shots.size(), 3u);
  EXPECT_EQ(run.shots[1].hash, ref[0]);
  EXPECT_EQ(run.shots[2].hash, ref[0]) << "Tab drew into the view";
}

// At the show's end the watch holds the last frame instead of closing; a seek
// past it lands there too. ',' steps back from it and holds, '.' steps to it
// again, and Space there plays the show again from the start.
TEST(Watch, HoldsTheShowsLastFrame) {
  const Stage stage(fixture_quick_end());
  const std::vector<uint64_t> all = stage.render({}, "all");
  ASSERT_GT(all.size(), 10u);
  const auto last = static_cast<long long>(all.size()) - 1;
  Script script;
  script.keys[2] = {','};
  script.keys[4] = {'.'};
  script.keys[6] = {' '};
  script.keys[8] = {KEY_ESCAPE};
  const WatchRun run = stage.watch(start_at(200, 0, false), script);
  ASSERT_EQ(run.result.status, 0) << run.result.err;
  ASSERT_EQ(run.shots.size(), 8u) << run.result.err;
  const std::vector<Shot>& s = run.shots;
  EXPECT_EQ(s[0].hash, all.back());
  EXPECT_EQ(s[0].end, 1);
  EXPECT_EQ(s[0].frame, last);
  EXPECT_EQ(s[2].frame, last - 1) << "',' steps back from the end";
  EXPECT_EQ(s[2].hash, all[all.size() - 2]);
  EXPECT_EQ(s[2].end, 0);
  EXPECT_EQ(s[2].paused, 1) << "and holds there";
  EXPECT_EQ(s[4].frame, last) << "'.' steps to the end again";
  EXPECT_EQ(s[4].end, 1);
  EXPECT_EQ(s[6].frame, 0) << "Space at the end starts again";
  EXPECT_EQ(s[6].hash, all[0]);
  EXPECT_EQ(s[6].paused, 0);
  EXPECT_EQ(s[7].frame, 1) << "and plays";
  EXPECT_EQ(s[7].hash, all[1]);
  EXPECT_NE(run.result.out.find("C:\\TESSEL\\"), std::string::npos) << "the show shut down as korvane does";
}

// Every line the display can show fits the 640-pixel view, at the longest
// the tables and counters make it (the closing titles' row at 10:00 once ran
// past the edge); a line longer still is cut at the edge.
TEST(WatchHud, EveryLineFitsTheView) {
  WatchInfo info;
  info.frame = 999999;  // hours of playing at 144 Hz
  info.order = 255;
  info.row = 255;
  info.seconds = 9999.99;
  info.clock = 999999;
  info.fade_level = -255;
  const WatchRate rates[] = {{144.0, false}, {70.0, true}, {59.94, false}};
  for (int t = -1; t < TIMELINE_ROWS; ++t) {
    for (int f = -1; f < FADE_TRACK_ROWS; ++f) {
      info.timeline_row = t;
      info.fade_row = f;
      for (const WatchRate& rate : rates)
        for (const std::string& line : watch_hud_lines(info, 999.9, WatchAudio{999.9, -1}, "seeking", rate))
          ASSERT_LE(hud_text_width(line, 2) + 2 * 6, 640) << line;
    }
  }
  // A line too long is cut: nothing is drawn in the last columns.
  std::vector<uint8_t> rgb(640 * 40 * 3, 0);
  watch_hud_draw(rgb.data(), 640, 40, {std::string(80, 'W')});
  for (int y = 0; y < 40; ++y)
    for (int x = 634; x < 640; ++x) EXPECT_EQ(rgb[(y * 640 + x) * 3], 0) << x << "," << y;
}

// The display rate the show is paced to, and whether it was assumed.
TEST(WatchHud, RateSaysWhenSeventyHertzIsAssumed) {
  host_configure(host_headless(144));
  WatchRate rate = watch_rate_now();
  EXPECT_NEAR(rate.hz, 144.0, 0.05);
  EXPECT_FALSE(rate.fallback);
  host_configure(host_headless(0));
  rate = watch_rate_now();
  EXPECT_NEAR(rate.hz, 70.0, 0.05);
  EXPECT_TRUE(rate.fallback);
  EXPECT_EQ(watch_hud_lines(WatchInfo{}, 70, WatchAudio{}, "", rate).back(),
            "display 70 Hz (its own rate unknown: assumed)");
  host_configure(HostConfig{});
}

}  // namespace
