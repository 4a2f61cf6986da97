// Tests of the further image routines: angle functions and their sine table,
// the wobbling strips, the plane splitter and the true-colour shading passes.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "assets/catalogue.h"
#include "effects/blit.h"
#include "effects/further.h"
#include "show/show.h"
#include "support/fixture_images.h"

namespace {

TEST(SineTable, EveryEntryIsTheTruncatedScaledSine) {
  for (int k = 0; k < SINE_TABLE_ENTRIES; ++k)
    ASSERT_EQ(SineTable[k], static_cast<int>(std::trunc(256 * std::sin(2 * M_PI * k / 1024)))) << k;
  EXPECT_EQ(SineTable[0], 0);
  EXPECT_EQ(SineTable[256], 256);
  EXPECT_EQ(SineTable[512], 0);
  EXPECT_EQ(SineTable[768], -256);
}

struct AngleCase {
  int32_t x1, y1, x2, y2, want;
};

TEST(PointAngle, QuadrantsAxesAndEqualPoints) {
  const AngleCase cases[] = {
      {0, 0, 10, 10, 63},
      {0, 0, -10, 10, 193},
      {0, 0, -10, -10, 319},
      {0, 0, 10, -10, 448},
      {0, 0, 5, 0, 511},
      {0, 0, 0, 5, 129},
      {0, 0, -5, 0, 256},
      {0, 0, 0, -5, 383},
      {3, 4, 13, 14, 63},               // only the difference counts
      {0, 0, 1000, 1, 0},               // a shallow angle truncates to 0
      {0, 0, 1, 1000, 126},             // a steep one stays below the axis value 127
      {7, 7, 7, 7, 0},                  // equal points have no direction: 0
      {INT32_MIN, 0, INT32_MAX, 1, 0},  // coordinate differences beyond 32 bits
  };
  for (const AngleCase& c : cases)
    EXPECT_EQ(point_angle(c.x1, c.y1, c.x2, c.y2), c.want)
        << c.x1 << "," << c.y1 << " -> " << c.x2 << "," << c.y2;
}

TEST(SineAngleSearch, FindsTheFirstEvenIndexOrGivesZero) {
  const AngleCase cases[] = {
      {0, 0, 0, 7, 0},                    // dx 0 matches entry 0 at once
      {0, 0, 10, 0, 256},                 // straight right: the sine's peak
      {0, 0, -10, 0, 768},                // straight left: its trough
      {0, 0, 5, 5, 130},                  // d = 7: 7 x 183 / 256 = 5, entry 128 (181) falls short
      {0, 0, 5, -5, 130},                 // the sign of dy plays no part
      {0, 0, 3, 1000, 0},                 // d = 1000 needs an entry of exactly 1, held only at odd indices
      {INT32_MIN, 0, INT32_MAX, 0, 256},  // a distance beyond 32 bits
  };
  for (const AngleCase& c : cases)
    EXPECT_EQ(sine_angle_search(c.x1, c.y1, c.x2, c.y2), c.want) << c.x2 - int64_t{c.x1} << "," << c.y2;
}

TEST(LinesWobble, DrawsItsThreeXorStripsFromTheirTable) {
  FixtureImages fx;
  fx.load_catalogue();
  std::memset(target_frame, 0x3C, FRAME_BYTES);
  std::vector<uint8_t> want(target_frame, target_frame + FRAME_BYTES);
  const int32_t a = 12345;
  auto W = [](int32_t t, int32_t p, int32_t m) { return static_cast<int>(wave_lookup(t, p, m)); };
  reference_blit(want.data(), W(a + 1, 50, 640), W(a + 2, 50, 400), W(a + 3, 50, 640), W(a + 4, 50, 400),
                 img_lines3, 100 + W(a + 5, 30, 640), 100 + W(a + 5, 50, 400), BLIT_XOR);
  reference_blit(want.data(), W(a + 10, 50, 640), W(a + 2000, 30, 400), W(a + 300, 50, 640),
                 W(a + 400, 30, 400), img_lines4, 100 + W(a + 50, 30, 640), 100 + W(a + 50, 50, 400),
                 BLIT_XOR);
  // The third strip's picture is lines2.
  reference_blit(want.data(), W(a + 1, 50, 640), W(a + 200, 50, 400), W(a + 30, 50, 640), W(a + 4, 30, 400),
                 img_lines2, 100 + W(a + 50, 30, 640), 100 + W(a + 50, 30, 400), BLIT_XOR);
  lines_wobble(a);
  std::string first;
  EXPECT_EQ(frame_differences(target_frame, want.data(), &first), 0) << first;
  EXPECT_NE(frame_differences(target_frame, std::vector<uint8_t>(FRAME_BYTES, 0x3C).data()), 0);
}

TEST(SplitRgbPlanes, EachPlaneTakesEveryThirdByte) {
  auto* src = static_cast<uint8_t*>(std::malloc(3 * RGB_PLANE_BYTES));  // the splitter frees it
  for (uint32_t i = 0; i < 3 * RGB_PLANE_BYTES; ++i) src[i] = static_cast<uint8_t>(i * 7 + i / 256);
  std::vector<uint8_t> copy(src, src + 3 * RGB_PLANE_BYTES);
  std::vector<uint8_t> dst(3 * RGB_PLANE_BYTES);
  split_rgb_planes(src, dst.data());
  for (uint32_t p = 0; p < 3; ++p)
    for (uint32_t j = 0; j < RGB_PLANE_BYTES; ++j)
      ASSERT_EQ(dst[p * RGB_PLANE_BYTES + j], copy[3 * j + p]) << "plane " << p << " pixel " << j;
}

// A true-colour frame in target_frame with varied channels and a non-zero
// fourth byte, and levels that walk through every value.
class ShadeRgbx : public ::testing::Test {
 protected:
  void SetUp() override {
    for (uint32_t i = 0; i < 256000; ++i) target_frame[i] = static_cast<uint8_t>(i * 13 + 5);
    before.assign(target_frame, target_frame + 256000);
    for (uint32_t i = 0; i < 64000; ++i) levels[i] = static_cast<uint8_t>(i * 7);
    for (int i = 0; i < 256; ++i) level_map[i] = static_cast<uint8_t>(255 - i);
  }
  // Each pixel against the ColourTable rows it must use.
  void expect_rows(int tint) {
    for (uint32_t i = 0; i < 64000; ++i) {
      const int L = level_map[levels[i]];
      const int shifted = (L - tint) & 0xFF;
      const uint8_t* b = &before[4 * i];
      const uint8_t* a = target_frame + 4 * i;
      ASSERT_EQ(a[0], fixture_colour(L, b[0])) << i;
      ASSERT_EQ(a[1], fixture_colour(shifted, b[1])) << i;
      ASSERT_EQ(a[2], fixture_colour(shifted, b[2])) << i;
      ASSERT_EQ(a[3], 0) << i;
    }
  }
  FixtureImages fx;
  std::vector<uint8_t> before;
  uint8_t levels[64000];
  uint8_t level_map[256];
};

TEST_F(ShadeRgbx, EveryChannelThroughTheMappedRow) {
  shade_rgbx(levels, level_map);
  expect_rows(0);
}

TEST_F(ShadeRgbx, TintedTakesGreenAndBlue24RowsDown) {
  shade_rgbx_tinted(levels, level_map);
  expect_rows(24);
  // Level 10 reads row 10 for red and row 242 (10 - 24, wrapped) for the others.
  level_map[0] = 10;
  levels[0] = 0;
  target_frame[0] = 1;
  target_frame[1] = 2;
  target_frame[2] = 3;
  shade_rgbx_tinted(levels, level_map);
  EXPECT_EQ(target_frame[0], fixture_colour(10, 1));
  EXPECT_EQ(target_frame[1], fixture_colour(242, 2));
  EXPECT_EQ(target_frame[2], fixture_colour(242, 3));
}

}  // namespace
