// kvtool alt and test-pattern end to end: one animation frame through all
// seven modes, the menu from standard input, refusals, and test.raw.
#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "platform/host/host.h"
#include "platform/pc/card.h"
#include "support/child.h"
#include "support/fixture_data.h"
#include "support/png_read.h"
#include "tools/cli/commands.h"

namespace {

// A folder holding the fixture kv.dat.
struct DataDir {
  DataDir() { write_fixture_archive(dir.file("kv.dat")); }
  TempDir dir;
};

// The 320x200 frame as a mode shows it, read back to full colour: rows
// 20-219 of 240, or for the 480-row mode red and blue from the upper and
// green from the lower line of each pair.
std::vector<uint8_t> shown_frame(const Picture& pic) {
  std::vector<uint8_t> f(320 * 200 * 3);
  const bool tall = pic.height == 480;
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 320; ++x) {
      uint8_t* out = &f[(y * 320 + x) * 3];
      const uint8_t* p = pic.at(x, tall ? 40 + 2 * y : 20 + y);
      out[0] = p[0];
      out[1] = tall ? pic.at(x, 41 + 2 * y)[1] : p[1];
      out[2] = p[2];
    }
  return f;
}

bool black_rows(const Picture& pic, int from, int to) {
  for (int y = from; y < to; ++y)
    for (int x = 0; x < pic.width; ++x)
      if (pic.at(x, y)[0] | pic.at(x, y)[1] | pic.at(x, y)[2]) return false;
  return true;
}

// How far each mode's colour precision lets a channel stray from the
// 24-bit picture (red, green, blue); the grey mode is held to the mean.
struct ModeCase {
  int choice;
  int height;
  int tolerance[3];
  bool grey;
};
const ModeCase MODES[] = {
    {1, 240, {8, 4, 8}, false},    {2, 240, {8, 8, 8}, false}, {3, 240, {8, 4, 8}, false},
    {5, 480, {17, 17, 32}, false}, {6, 240, {7, 7, 7}, true},  {7, 240, {32, 32, 64}, false},
};

TEST(KvtoolAlt, EveryModeShowsTheSameFrameCentred) {
  DataDir data;
  auto run = [&](int choice, Picture* pic) {
    std::string name = std::to_string(choice);
    name += ".png";
    const std::string png = data.dir.file(name);
    const ChildResult r =
        run_program({KVTOOL_PATH, "alt", "--choice", std::to_string(choice), "--frames", "50", "--png", png},
                    data.dir.path());
    ASSERT_EQ(r.status, 0) << choice << ": " << r.out << r.err;
    ASSERT_TRUE(read_png(png, pic)) << choice;
  };
  Picture reference;
  run(4, &reference);
  ASSERT_EQ(reference.width, 320);
  ASSERT_EQ(reference.height, 240);
  EXPECT_TRUE(black_rows(reference, 0, 20));
  EXPECT_TRUE(black_rows(reference, 220, 240));
  const std::vector<uint8_t> want = shown_frame(reference);
  // A real picture: many colours, nothing like a flat or empty frame.
  std::set<uint32_t> colours;
  for (size_t i = 0; i < want.size(); i += 3) colours.insert(want[i] | want[i + 1] << 8 | want[i + 2] << 16);
  EXPECT_GT(colours.size(), 1000u);

  for (const ModeCase& m : MODES) {
    SCOPED_TRACE(m.choice);
    Picture pic;
    run(m.choice, &pic);
    ASSERT_EQ(pic.width, 320);
    ASSERT_EQ(pic.height, m.height);
    const int margin = m.height == 480 ? 40 : 20;
    EXPECT_TRUE(black_rows(pic, 0, margin));
    EXPECT_TRUE(black_rows(pic, m.height - margin, m.height));
    const std::vector<uint8_t> got = shown_frame(pic);
    int off = 0;
    for (size_t i = 0; i < got.size(); i += 3)
      for (int c = 0; c < 3; ++c) {
        const int expect = m.grey ? (want[i] + want[i + 1] + want[i + 2]) / 3 : want[i + c];
        if (std::abs(got[i + c] - expect) > m.tolerance[c] && off++ == 0)
          ADD_FAILURE() << "pixel " << (i / 3) % 320 << "," << (i / 3) / 320 << " channel " << c << ": "
                        << int{got[i + c]} << " against " << expect;
      }
    EXPECT_EQ(off, 0);
  }
}

TEST(KvtoolAlt, MenuFromStandardInput) {
  DataDir data;
  const std::string menu =
      "= vesa2o banked modes supported:\n1 .. 320x240x16b \xFB\n= vesa2o lfb modes supported:\n"
      "2 .. 320x240x15b \xFB\n3 .. 320x240x16b \xFB\n4 .. 320x240x24b \xFB\n= 256 colors modes supported:\n"
      "5 ... 320x480xcolor 6 ... 320x240xgray 7 ... 320x240xugly_color ";
  const std::string png = data.dir.file("menu.png");
  ChildResult r = run_program({KVTOOL_PATH, "alt", "--frames", "2", "--png", png}, data.dir.path(), "q0\r5",
                              {"LC_ALL=C"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find(menu), std::string::npos) << r.out;
  Picture pic;
  ASSERT_TRUE(read_png(png, &pic));
  EXPECT_EQ(pic.height, 480);  // choice 5

  r = run_program({KVTOOL_PATH, "alt", "--frames", "1", "--png", png}, data.dir.path(), "6",
                  {"LC_ALL=C.UTF-8"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("1 .. 320x240x16b \xE2\x88\x9A\n"), std::string::npos) << r.out;

  // Escape, or input that ends, leaves at the menu: status 1, no picture.
  for (const char* input : {"x\x1b"
                            "5",
                            ""}) {
    const std::string none = data.dir.file("none.png");
    r = run_program({KVTOOL_PATH, "alt", "--png", none}, data.dir.path(), input, {"LC_ALL=C"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find(menu), std::string::npos) << r.out;
    EXPECT_EQ(r.out.substr(r.out.size() - menu.size()), menu);  // nothing printed after it
    EXPECT_EQ(read_file(none), "");
  }
}

TEST(KvtoolAlt, ChoiceOfAMissingModeIsRefused) {
  DataDir data;
  const std::string png = data.dir.file("x.png");
  const ChildResult r = run_in_child(
      [&] {
        CardConfig card;
        card.modes = {{0x101, 640, 480, 8, 0, 0, 0, MODE_ATTR_LFB_GRAPHICS, MEMORY_MODEL_PACKED}};
        pc_install_card(card);
        std::vector<std::string> args = {"alt", "--choice", "3", "--frames", "1", "--png", png};
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        std::exit(tool_run(static_cast<int>(argv.size()), argv.data()));
      },
      data.dir.path());
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("no 320x240x16 with a linear frame buffer mode (choice 3)"), std::string::npos)
      << r.err;
  EXPECT_EQ(read_file(png), "");
}

TEST(KvtoolAlt, FailuresAndBadArguments) {
  TempDir empty;
  ChildResult r =
      run_program({KVTOOL_PATH, "alt", "--choice", "4", "--png", empty.file("x.png")}, empty.path());
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.out.find("error loading data"), std::string::npos) << r.out;

  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{{"--choice", "8"},
                                                                                    {"--choice", "0"},
                                                                                    {"--choice", "3x"},
                                                                                    {"--frames", "0"},
                                                                                    {"--png"},
                                                                                    {"extra"}}) {
    std::vector<std::string> argv = {KVTOOL_PATH, "alt"};
    argv.insert(argv.end(), args.begin(), args.end());
    r = run_program(argv, empty.path());
    EXPECT_EQ(r.status, 2) << args[0];
    EXPECT_NE(r.err.find("\nusage: kvtool alt"), std::string::npos) << r.err;
  }
}

TEST(KvtoolTestPattern, WritesTestRawInTheCurrentDirectory) {
  TempDir dir;
  ChildResult r = run_program({KVTOOL_PATH, "test-pattern"}, dir.path());
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string raw = read_file(dir.file("test.raw"));
  ASSERT_EQ(raw.size(), 4194304u);
  EXPECT_EQ(static_cast<uint8_t>(raw[0]), 0);
  EXPECT_EQ(static_cast<uint8_t>(raw[1024]), 62);
  EXPECT_EQ(static_cast<uint8_t>(raw[1]), 0);
  EXPECT_EQ(static_cast<uint8_t>(raw[2047]), 255);
  EXPECT_EQ(run_program({KVTOOL_PATH, "test-pattern", "extra"}, dir.path()).status, 2);
}

}  // namespace
