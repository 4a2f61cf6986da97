// The whole show run headless in virtual time over fixture data: what it
// prints, which frames it presents, how Escape and the song end it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/host/console.h"
#include "platform/host/host.h"
#include "platform/pc/card.h"
#include "show/entry.h"
#include "show/music.h"
#include "support/child.h"
#include "support/fixture_data.h"
#include "support/fixture_module.h"

namespace {

struct RunLog {
  int frames = 0;
  int escape_after = -1;  // push Escape (and keys) after this frame
  std::vector<int> keys;  // pushed before the Escape
  bool first_black = true;
  int max_position_seen = 0;  // positions read by the loop before each frame
  int monitor_width = 0, monitor_height = 0;
  std::vector<bool> row_lit;  // a row of the monitor's view held a pixel that was not black
};

void on_frame(void* ctx, const uint8_t* rgb, int w, int h) {
  RunLog& log = *static_cast<RunLog*>(ctx);
  ++log.frames;
  if (log.frames == 1)
    for (int i = 0; i < w * h * 3; ++i)
      if (rgb[i]) log.first_black = false;
  log.monitor_width = w;
  log.monitor_height = h;
  log.row_lit.resize(static_cast<size_t>(h));
  for (int y = 0; y < h; ++y)
    if (!log.row_lit[y])
      log.row_lit[y] = std::any_of(rgb + y * w * 3, rgb + (y + 1) * w * 3, [](uint8_t c) { return c != 0; });
  if (log.frames > 1) log.max_position_seen = std::max(log.max_position_seen, music_position().order & 0xFF);
  if (log.frames == log.escape_after) {
    for (int k : log.keys) console_push_key(k);
    console_push_key(KEY_ESCAPE);
  }
}

// Runs the show in a child over the fixture archive and the given module at
// 60 Hz; the child reports its log on stderr after the closing text. Its
// standard input holds Escapes, which a virtual-time run must not read.
ChildResult run_show(const FixtureModule& module, RunLog log) {
  TempDir dir;
  write_fixture_archive(dir.file("kv.dat"));
  write_fixture_module(dir.file("kv.xm"), module);
  write_file(dir.file("keys"), "\x1b\x1b\x1b");
  return run_in_child(
      [&] {
        if (!std::freopen("keys", "rb", stdin)) std::exit(99);
        HostConfig config = host_headless(60);
        config.on_frame = on_frame;
        config.ctx = &log;
        const int status = korvane_run(config);
        // The rows of the view that ever held light: the first, the last,
        // and how many between them never did.
        const auto first = std::find(log.row_lit.begin(), log.row_lit.end(), true);
        const auto last = std::find(log.row_lit.rbegin(), log.row_lit.rend(), true);
        const int lit_first = first == log.row_lit.end() ? -1 : static_cast<int>(first - log.row_lit.begin());
        const int lit_last =
            last == log.row_lit.rend() ? -1 : static_cast<int>(log.row_lit.rend() - last) - 1;
        const long dark_between = lit_first < 0 ? -1 : std::count(first, last.base(), false);
        std::fprintf(stderr,
                     "\nframes=%d black=%d seen=%d final=%d view_w=%d view_h=%d lit_first=%d lit_last=%d "
                     "dark_between=%ld\n",
                     log.frames, log.first_black ? 1 : 0, log.max_position_seen,
                     music_position().order & 0xFF, log.monitor_width, log.monitor_height, lit_first,
                     lit_last, dark_between);
        std::exit(status);
      },
      dir.path());
}

int field(const std::string& err, const char* name) {
  const size_t at = err.rfind(std::string(name) + "=");
  return at == std::string::npos ? -1 : std::atoi(err.c_str() + at + std::strlen(name) + 1);
}

void expect_show_output(const std::string& out) {
  const size_t eol = out.find('\n');
  ASSERT_NE(eol, std::string::npos);
  const std::string banner = out.substr(0, eol);
  EXPECT_NE(banner.find("tessel"), std::string::npos);
  EXPECT_NE(banner.find("korvane"), std::string::npos);
  const std::string rest = out.substr(eol + 1);
  ASSERT_GE(rest.size(), 43u);
  EXPECT_EQ(rest.substr(0, 42), std::string(42, '.'));
  const std::string closing = rest.substr(42);
  EXPECT_EQ(closing.rfind("C:\\TESSEL\\", 0), 0u) << closing;
  EXPECT_NE(closing.find("\\DEMO\\KORVANE"), std::string::npos);
  EXPECT_NE(closing.find("\n\nhttp://"), std::string::npos);
  EXPECT_NE(closing.back(), '\n');
}

TEST(ShowRun, PlaysToOrderElevenAndEndsCleanly) {
  const ChildResult r = run_show(fixture_quick_end(), {});
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  expect_show_output(r.out);
  EXPECT_EQ(field(r.err, "black"), 1);
  // The frame in which position 11 was first read is the last one shown.
  EXPECT_GE(field(r.err, "final"), SHOW_END_POSITION);
  EXPECT_LT(field(r.err, "seen"), SHOW_END_POSITION);
  EXPECT_GT(field(r.err, "frames"), 20);
  // The 640x400 frame reaches the 640x480 screen on rows 40 to 439, every
  // one of them, and nothing lights a row above or below.
  EXPECT_EQ(field(r.err, "view_w"), 640) << r.err;
  EXPECT_EQ(field(r.err, "view_h"), 480) << r.err;
  EXPECT_EQ(field(r.err, "lit_first"), 40) << r.err;
  EXPECT_EQ(field(r.err, "lit_last"), 439) << r.err;
  EXPECT_EQ(field(r.err, "dark_between"), 0) << r.err;
}

TEST(ShowRun, EscapeStopsAfterTheFrameInWhichItWasRead) {
  RunLog log;
  log.escape_after = 5;
  ChildResult r = run_show(fixture_quick_end(), log);
  ASSERT_EQ(r.status, 0) << r.err;
  expect_show_output(r.out);
  EXPECT_EQ(field(r.err, "frames"), 6);

  // One character per frame: two keys ahead of the Escape delay it by two.
  log.keys = {'a', 'b'};
  r = run_show(fixture_quick_end(), log);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(field(r.err, "frames"), 8);
}

TEST(ShowRun, ASongThatNeverReachesElevenRunsUntilEscape) {
  RunLog log;
  log.escape_after = 1500;  // 25 s of a song that loops every 7.7 s
  const ChildResult r = run_show(fixture_endless(), log);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(field(r.err, "frames"), 1501);
  EXPECT_LT(field(r.err, "final"), SHOW_END_POSITION);
}

TEST(ShowRun, MissingModuleIsTheKitsFailure) {
  TempDir dir;
  write_fixture_archive(dir.file("kv.dat"));
  const ChildResult r = run_in_child([] { std::exit(korvane_run(host_headless())); }, dir.path());
  EXPECT_EQ(r.status, 255);
  EXPECT_EQ(r.err.rfind("MIDAS Error: ", 0), 0u) << r.err;
}

TEST(ShowRun, NoSuitableModeStopsBeforeTheMusicWithStatusOne) {
  TempDir dir;
  write_fixture_archive(dir.file("kv.dat"));
  write_fixture_module(dir.file("kv.xm"), fixture_quick_end());
  const ChildResult r = run_in_child(
      [] {
        CardConfig card = card_default_config();
        std::erase_if(card.modes,
                      [](const CardMode& m) { return m.width == 640 && m.height == 480 && m.bpp == 8; });
        pc_install_card(card);
        std::exit(korvane_run(host_headless()));
      },
      dir.path());
  EXPECT_EQ(r.status, 1);
  const std::string tail = r.out.substr(r.out.find('\n') + 1);
  EXPECT_EQ(tail,
            std::string(42, '.') + "can't find 640x480x8bpp mode, install vesa2.0 driver (univbe.exe)\n");
  EXPECT_EQ(r.err, "");
}

}  // namespace
