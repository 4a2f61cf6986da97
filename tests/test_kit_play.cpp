// kvtool play: row times in virtual time match the module's tempo, real time
// runs under SDL's dummy driver and without any audio driver, bad input is refused.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "support/child.h"
#include "support/fixture_module.h"

namespace {

struct Line {
  long ms;
  int order, row;
};

std::vector<Line> parse(const std::string& out) {
  std::vector<Line> lines;
  std::istringstream in(out);
  Line l{};
  while (in >> l.ms >> l.order >> l.row) lines.push_back(l);
  return lines;
}

ChildResult play(const TempDir& dir, std::vector<std::string> args, std::vector<std::string> env = {}) {
  args.insert(args.begin(), {KVTOOL_PATH, "play"});
  return run_program(args, dir.path(), "", env);
}

TEST(KvtoolPlay, VirtualTimePrintsEachRowAtItsTempo) {
  struct Case {
    FixtureModule m;
    const char* seconds;
    int lines;
  } cases[] = {
      {{3, 8, 6, 125, 1, 4}, "2.9", 25},   // 120 ms rows; wraps to order 1 at step 24
      {{2, 5, 3, 150, 0, 2}, "1.19", 24},  // 50 ms rows; wraps to order 0 at step 10
  };
  for (const Case& c : cases) {
    TempDir dir;
    write_fixture_module(dir.file("f.xm"), c.m);
    const ChildResult r = play(dir, {"f.xm", "--seconds", c.seconds});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    const std::vector<Line> lines = parse(r.out);
    ASSERT_EQ(static_cast<int>(lines.size()), c.lines) << r.out;
    for (size_t step = 0; step < lines.size(); ++step) {
      int order = 0, row = 0;
      fixture_position_at(c.m, static_cast<int64_t>(step), order, row);
      const long predicted =
          static_cast<long>(fixture_row_start_frame(c.m, static_cast<int64_t>(step)) * 1000 / 44100);
      EXPECT_EQ(lines[step].order, order) << step;
      EXPECT_EQ(lines[step].row, row) << step;
      // Within one 256-frame chunk (5.8 ms) before the row's first frame.
      EXPECT_LE(lines[step].ms, predicted) << step;
      EXPECT_GE(lines[step].ms, predicted - 6) << step;
    }
  }
}

TEST(KvtoolPlay, WithoutSecondsPlaysTheSongOnce) {
  TempDir dir;
  write_fixture_module(dir.file("f.xm"), FixtureModule{2, 4, 6, 125, 0, 4});
  const ChildResult r = play(dir, {"f.xm"});
  ASSERT_EQ(r.status, 0) << r.err;
  const std::vector<Line> lines = parse(r.out);
  ASSERT_EQ(lines.size(), 8u) << r.out;
  EXPECT_EQ(r.out.substr(0, 6), "0 0 0\n");
  EXPECT_EQ(lines.back().order, 1);
  EXPECT_EQ(lines.back().row, 3);
}

// Real time: the song plays at the audio device's pace, through SDL's dummy
// driver and, with no driver that opens, through the silent device.
TEST(KvtoolPlay, RealTimeFollowsTheAudioClock) {
  TempDir dir;
  write_fixture_module(dir.file("f.xm"), fixture_endless());  // 120 ms rows
  for (const char* driver : {"SDL_AUDIODRIVER=dummy", "SDL_AUDIODRIVER=no-such-driver"}) {
    const auto t0 = std::chrono::steady_clock::now();
    const ChildResult r = play(dir, {"f.xm", "--realtime", "--seconds", "0.6"}, {driver});
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    ASSERT_EQ(r.status, 0) << driver << ": " << r.err;
    EXPECT_GE(wall, 0.5) << driver << ": faster than real time";
    const std::vector<Line> lines = parse(r.out);
    ASSERT_GE(lines.size(), 4u) << driver << ": " << r.out;
    EXPECT_EQ(r.out.substr(0, 6), "0 0 0\n");
    for (size_t i = 0; i < lines.size(); ++i) {
      const Line& l = lines[i];
      EXPECT_EQ(l.order, 0) << driver;
      if (i > 0) {
        EXPECT_GT(l.row, lines[i - 1].row) << driver << ": rows in order";
      }
      EXPECT_LE(l.ms, 600) << driver;
      // Seen when the row is heard: at most a chunk early (the position is
      // noted at a chunk's end), late by no more than a device buffer and a poll.
      EXPECT_GE(l.ms, l.row * 120L - 6) << driver;
      EXPECT_LE(l.ms, l.row * 120L + 100) << driver;
    }
  }
}

TEST(KvtoolPlay, KitFailuresExit255) {
  TempDir dir;
  write_file(dir.file("junk.xm"), "not a module at all, not even close");
  struct Case {
    const char* file;
    const char* expected;
  } cases[] = {
      {"missing.xm", "MIDAS Error: missing.xm: unable to open file (No such file or directory)\n"},
      {"junk.xm", "MIDAS Error: junk.xm: not a module"},
  };
  for (const Case& c : cases) {
    const ChildResult r = play(dir, {c.file});
    EXPECT_EQ(r.status, 255) << c.file;
    EXPECT_EQ(r.err.rfind(c.expected, 0), 0u) << r.err;
    EXPECT_EQ(r.out, "") << "no rows before the module loads";
  }
}

TEST(KvtoolPlay, RefusesBadArguments) {
  TempDir dir;
  write_fixture_module(dir.file("f.xm"), FixtureModule{});
  const std::vector<std::vector<std::string>> cases = {
      {},
      {"f.xm", "--seconds"},
      {"f.xm", "--seconds", "0"},
      {"f.xm", "--seconds", "-1"},
      {"f.xm", "--seconds", "abc"},
      {"f.xm", "--seconds", "2x"},
      {"f.xm", "--seconds", "nan"},
      {"f.xm", "--seconds", "1e9"},
      {"f.xm", "--loud"},
      {"f.xm", "g.xm"},
  };
  for (const auto& args : cases) {
    const ChildResult r = play(dir, args);
    std::string joined;
    for (const auto& a : args) joined += a + " ";
    EXPECT_EQ(r.status, 2) << joined;
    EXPECT_EQ(r.err.rfind("kvtool play: ", 0), 0u) << joined << ": " << r.err;
    EXPECT_EQ(r.out, "") << joined;
    EXPECT_NE(r.err.find("\nusage: kvtool play [--seconds N] [--realtime] FILE.xm\n"), std::string::npos)
        << joined;
  }
  const ChildResult help = play(dir, {"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_EQ(help.out.rfind("usage: kvtool play [--seconds N] [--realtime] FILE.xm\n", 0), 0u) << help.out;
}

}  // namespace
