// kvtool's display commands end to end: vbe-info's listing of the emulated
// card, and screen-test's PNG of the monitor's view.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/child.h"
#include "support/png_read.h"

namespace {

TEST(KvtoolVbeInfo, ListsTheDefaultCardsModes) {
  const ChildResult r = run_program({KVTOOL_PATH, "vbe-info"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("VBE version 2.0, 4096 KiB"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("0101h  640x480       8  -            yes"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("0121h  320x240      16  5:6:5        yes"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("0122h  320x240      24  8:8:8        yes"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("12 modes"), std::string::npos) << r.out;
  EXPECT_EQ(run_program({KVTOOL_PATH, "vbe-info", "extra"}).status, 2);
}

TEST(KvtoolScreenTest, PngHoldsTheTestFrameBetweenBlackBands) {
  TempDir dir;
  const ChildResult r = run_program({KVTOOL_PATH, "screen-test", "--png", dir.file("out.png")});
  ASSERT_EQ(r.status, 0) << r.err;
  Picture pic;
  ASSERT_TRUE(read_png(dir.file("out.png"), &pic));
  ASSERT_EQ(pic.width, 640);
  ASSERT_EQ(pic.height, 480);
  for (int y : {0, 20, 39, 440, 460, 479})
    for (int x = 0; x < 640; ++x)
      ASSERT_EQ(pic.at(x, y)[0] | pic.at(x, y)[1] | pic.at(x, y)[2], 0) << x << "," << y;
  // The frame's white border sits on rows 40 and 439.
  for (int x = 0; x < 640; x += 37) {
    EXPECT_EQ(pic.at(x, 40)[0], 255) << x;
    EXPECT_EQ(pic.at(x, 439)[1], 255) << x;
  }
  // The grey levels: patch 0 at the top left of the lower half, patch 255
  // at the bottom right, each shown through the ramp (255 as 255).
  const uint8_t* dark = pic.at(5, 245);
  const uint8_t* light = pic.at(630, 430);
  EXPECT_EQ(dark[0], 0);
  EXPECT_EQ(light[0], 255);
  EXPECT_EQ(light[1], 255);
  EXPECT_EQ(light[2], 255);
  // Level 128 (band 4, patch 0) through the ramp: 128 >> 2 = 32, shown as 130.
  EXPECT_EQ(pic.at(5, 340)[0], 130);
  // The ramp in the upper half rises from left to right.
  EXPECT_LT(pic.at(10, 60)[0], pic.at(330, 60)[0]);
  EXPECT_LT(pic.at(330, 60)[0], pic.at(630, 60)[0]);
}

TEST(KvtoolScreenTest, NoDisplayIsAClearFailure) {
  const ChildResult r = run_program({KVTOOL_PATH, "screen-test"}, "", "", {"SDL_VIDEODRIVER=no-such-driver"});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("cannot open a window"), std::string::npos) << r.err;
  EXPECT_EQ(run_program({KVTOOL_PATH, "screen-test", "--png"}).status, 2);
}

}  // namespace
