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
};

void on_frame(void* ctx, const uint8_t* rgb, int w, int h) {
  RunLog& log = *static_cast<RunLog*>(ctx);
  ++log.frames;
  if (log.frames == 1)
    for (int i = 0; i < w * h * 3; ++i)
      if (rgb[i]) log.first_black = false;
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
        std::fprintf(stderr, "\nframes=%d black=%d seen=%d final=%d\n", log.frames, log.first_black ? 1 : 0,
                     log.max_position_seen, music_position().order & 0xFF);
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
