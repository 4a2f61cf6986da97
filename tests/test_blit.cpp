// Tests of the blitter: clipping in its exact order, the six pixel modes
// over every pair of values, and the 8-bit cycle and wave timing functions.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <vector>

#include "assets/catalogue.h"
#include "effects/blit.h"
#include "show/show.h"
#include "support/fixture_images.h"

namespace {

constexpr uint8_t FILL = 0x5A;

uint8_t pattern(int x, int y) { return static_cast<uint8_t>(x + 37 * y + 1); }

// A blit call and the picture rectangle it must cover with the image pixels
// from (src_x, src_y) on; an empty rectangle (w = 0) means nothing is drawn.
struct ClipCase {
  const char* what;
  int32_t x, y, w, h, src_x, src_y;
  int exp_x, exp_y, exp_w, exp_h, exp_src_x, exp_src_y;
};

void PrintTo(const ClipCase& c, std::ostream* os) { *os << c.what; }

class BlitClip : public ::testing::TestWithParam<ClipCase> {};

TEST_P(BlitClip, DrawsExactlyTheClippedRectangle) {
  const ClipCase& c = GetParam();
  FixtureImages fx;
  fx.load(img_pic1, 120, 110, pattern);
  std::memset(target_frame, FILL, FRAME_BYTES);
  blit_image(c.x, c.y, c.w, c.h, &img_pic1, c.src_x, c.src_y, BLIT_COPY);

  int wrong = 0;
  for (int py = 0; py < FRAME_HEIGHT; ++py)
    for (int px = 0; px < FRAME_WIDTH; ++px) {
      const bool inside = px >= c.exp_x && px < c.exp_x + c.exp_w && py >= c.exp_y && py < c.exp_y + c.exp_h;
      const uint8_t want = inside ? pattern(c.exp_src_x + px - c.exp_x, c.exp_src_y + py - c.exp_y) : FILL;
      if (target_frame[py * FRAME_WIDTH + px] != want && wrong++ == 0)
        ADD_FAILURE() << c.what << ": first wrong pixel (" << px << ", " << py << ")";
    }
  EXPECT_EQ(wrong, 0) << c.what;
}

// The image is 120 x 110.
INSTANTIATE_TEST_SUITE_P(
    Cases, BlitClip,
    ::testing::Values(
        ClipCase{"whole image at its own size", 5, 7, -1, -1, 0, 0, 5, 7, 120, 110, 0, 0},
        ClipCase{"left edge: columns 10..99 land on 0..89", -10, 3, 100, 20, 0, 0, 0, 3, 90, 20, 10, 0},
        ClipCase{"top edge with h = -1 skips 30 rows", 4, -30, 50, -1, 0, 0, 4, 0, 50, 80, 0, 30},
        ClipCase{"both edges and a source offset", -5, -6, 30, 40, 7, 9, 0, 0, 25, 34, 12, 15},
        ClipCase{"cut to the image's right edge", 0, 0, 100, 10, 70, 0, 0, 0, 50, 10, 70, 0},
        ClipCase{"cut to the image's bottom edge", 0, 0, 10, 100, 0, 100, 0, 0, 10, 10, 0, 100},
        ClipCase{"src_x = width draws nothing", 0, 0, 10, 10, 120, 0, 0, 0, 0, 0, 0, 0},
        ClipCase{"src_x beyond width draws nothing", 0, 0, 10, 10, 121, 0, 0, 0, 0, 0, 0, 0},
        ClipCase{"src_y = height draws nothing", 0, 0, 10, 10, 0, 110, 0, 0, 0, 0, 0, 0},
        ClipCase{"x = 639, w = 1: the last column", 639, 0, 1, 5, 3, 0, 639, 0, 1, 5, 3, 0},
        ClipCase{"100 x 100 at (600, 380)", 600, 380, 100, 100, 0, 0, 600, 380, 40, 20, 0, 0},
        ClipCase{"x + w = 0 draws nothing", -10, 0, 10, 10, 0, 0, 0, 0, 0, 0, 0, 0},
        ClipCase{"x + w = 1: one column", -10, 0, 11, 10, 0, 0, 0, 0, 1, 10, 10, 0},
        ClipCase{"x = 640 draws nothing", 640, 0, 10, 10, 0, 0, 0, 0, 0, 0, 0, 0},
        ClipCase{"y = 400 draws nothing", 0, 400, 10, 10, 0, 0, 0, 0, 0, 0, 0, 0},
        ClipCase{"y + h < 0 draws nothing", 0, -20, 10, 10, 0, 0, 0, 0, 0, 0, 0, 0},
        ClipCase{"w = 0 draws nothing", 0, 0, 0, 10, 0, 0, 0, 0, 0, 0, 0, 0},
        ClipCase{"h = -2 is not replaced: nothing", 0, 0, 10, -2, 0, 0, 0, 0, 0, 0, 0, 0},
        ClipCase{"left clip past the image's width", -200, 0, 300, 10, 0, 0, 0, 0, 0, 0, 0, 0},
        ClipCase{"negative src_x is cut off", 10, 2, 20, 5, -5, 0, 15, 2, 15, 5, 0, 0},
        ClipCase{"negative src_y is cut off", 10, 2, 20, 5, 0, -3, 10, 5, 20, 2, 0, 0},
        ClipCase{"negative src pushes it off the picture", 630, 0, 20, 5, -15, 0, 0, 0, 0, 0, 0, 0},
        ClipCase{"huge width and position", INT32_MAX, 0, INT32_MAX, 10, 0, 0, 0, 0, 0, 0, 0, 0},
        ClipCase{"huge negative position", INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX, 0, 0, 0, 0, 0, 0, 0,
                 0}));

// The image covers every source value along x, the target every destination
// value along y, so one 256 x 256 blit tries every (d, s) pair of a mode.
uint8_t mode_result(uint8_t mode, int d, int s) {
  switch (mode) {
    case BLIT_COPY:
      return static_cast<uint8_t>(s);
    case BLIT_ADD:
      return static_cast<uint8_t>(d + s > 255 ? 255 : d + s);
    case BLIT_XOR:
      return static_cast<uint8_t>(d ^ s);
    case BLIT_MUL:
      return static_cast<uint8_t>(d * s);
    case BLIT_SHADE:
      return fixture_colour(s >> 1, d);
    case BLIT_INVERT:
      return static_cast<uint8_t>(255 - s);
    default:
      return static_cast<uint8_t>(d);
  }
}

class BlitModes : public ::testing::TestWithParam<uint8_t> {};

TEST_P(BlitModes, EveryPairOfValues) {
  const uint8_t mode = GetParam();
  FixtureImages fx;
  fx.load(img_pic1, 256, 256, [](int x, int) { return static_cast<uint8_t>(x); });
  // Destination value d = row; columns 300.. hold a marker the blit must not touch.
  for (int y = 0; y < FRAME_HEIGHT; ++y)
    for (int x = 0; x < FRAME_WIDTH; ++x) target_frame[y * FRAME_WIDTH + x] = x < 256 ? y & 255 : FILL;
  // Drawn at (0, 0) cut to 253 columns so that vector loops meet a tail.
  blit_image(0, 0, 253, 256, &img_pic1, 0, 0, mode);
  int wrong = 0;
  for (int d = 0; d < 256; ++d)
    for (int x = 0; x < FRAME_WIDTH; ++x) {
      const uint8_t got = target_frame[d * FRAME_WIDTH + x];
      const uint8_t want = x < 253 ? mode_result(mode, d, x) : x < 256 ? static_cast<uint8_t>(d) : FILL;
      if (got != want && wrong++ < 3)
        ADD_FAILURE() << "mode " << int(mode) << " d " << d << " column " << x << ": got " << int(got)
                      << ", expected " << int(want);
    }
  EXPECT_EQ(wrong, 0);
}

INSTANTIATE_TEST_SUITE_P(AllModes, BlitModes,
                         ::testing::Values(BLIT_COPY, BLIT_ADD, BLIT_XOR, BLIT_MUL, BLIT_SHADE, BLIT_INVERT,
                                           uint8_t{6}, uint8_t{255}));

// Single pixels: the named cases of the modes, with exact numbers.
struct PixelCase {
  uint8_t mode, d, s, expected;
};

TEST(BlitPixel, NamedValues) {
  const PixelCase cases[] = {
      {BLIT_ADD, 100, 200, 255}, {BLIT_ADD, 100, 155, 255}, {BLIT_ADD, 100, 154, 254},
      {BLIT_XOR, 77, 77, 0},     {BLIT_MUL, 16, 16, 0},     {BLIT_MUL, 255, 255, 1},
      {BLIT_MUL, 3, 5, 15},      {BLIT_INVERT, 0, 0, 255},  {BLIT_INVERT, 200, 0, 255},
      {BLIT_INVERT, 9, 255, 0},  {BLIT_COPY, 9, 200, 200},  {6, 42, 7, 42},
  };
  FixtureImages fx;
  uint8_t s = 0;
  fx.load(img_pic1, 1, 1, [&s](int, int) { return s; });
  for (const PixelCase& c : cases) {
    img_pic1.pixels[0] = c.s;
    target_frame[641] = c.d;
    blit_image(1, 1, 1, 1, &img_pic1, 0, 0, c.mode);
    EXPECT_EQ(target_frame[641], c.expected)
        << "mode " << int(c.mode) << " d " << int(c.d) << " s " << int(c.s);
  }
}

// BLIT_SHADE reads only rows 0..127: a table of exactly 32768 bytes is enough
// (the sanitizer build catches a read past it).
TEST(BlitPixel, ShadeReadsRowOfHalfTheSource) {
  FixtureImages fx;
  std::vector<uint8_t> table(32768);
  for (size_t i = 0; i < table.size(); ++i) table[i] = static_cast<uint8_t>(i * 7 + (i >> 8));
  colour_table = table.data();
  fx.load(img_pic1, 3, 1, [](int x, int) { return static_cast<uint8_t>(x == 0 ? 255 : x - 1); });
  target_frame[0] = target_frame[1] = target_frame[2] = 200;
  blit_image(0, 0, -1, -1, &img_pic1, 0, 0, BLIT_SHADE);
  EXPECT_EQ(target_frame[0], table[127 * 256 + 200]);  // source 255: row 127
  EXPECT_EQ(target_frame[1], table[0 * 256 + 200]);    // source 0: row 0
  EXPECT_EQ(target_frame[2], table[0 * 256 + 200]);    // source 1: row 0
}

TEST(BlitTarget, DrawsWhereTargetFramePoints) {
  FixtureImages fx;
  fx.load_flat(img_pic1, 10, 10, 99);
  target_frame = spare_frame_a;
  blit_image(0, 0, -1, -1, &img_pic1, 0, 0, BLIT_COPY);
  EXPECT_EQ(spare_frame_a[9 * FRAME_WIDTH + 9], 99);
  EXPECT_EQ(main_frame[0], 0);
  EXPECT_EQ(spare_frame_b[0], 0);
}

struct CycleCase {
  int32_t a, n, p;
  uint8_t expected;
};

TEST(CycleStep, ValuesAndEightBitWraps) {
  const CycleCase cases[] = {
      {95, 30, 3, 1},        {89, 30, 3, 29},     {90, 30, 3, 0},
      {0, 1, 1, 0},          {600, 400, 2, 44},   {511, 400, 2, 255},
      {512, 400, 2, 0},      {799, 400, 2, 143},  {800, 400, 2, 0},
      {12799, 6400, 2, 255}, {3000, 640, 10, 44}, {5555, 640, 10, 43},
      {2777, 300, 10, 21},   {7, 100, 1, 7},      {123456789, 7, 1, 123456789 % 7},
  };
  for (const CycleCase& c : cases)
    EXPECT_EQ(cycle_step(c.a, c.n, c.p), c.expected) << "C(" << c.a << ", " << c.n << ", " << c.p << ")";
}

TEST(WaveLookup, ScalesTheWaveImageAndWraps) {
  FixtureImages fx;
  fx.load(img_mapper, 256, 256, [](int x, int y) { return static_cast<uint8_t>(y == 0 ? x : 255); });
  // Row 0 holds entry i = i; every later entry is 255.
  EXPECT_EQ(wave_lookup(300, 1, 400), 144);  // 400 * 255 / 255 = 400 -> 144
  EXPECT_EQ(wave_lookup(300, 1, 640), 128);  // 640 -> 128
  EXPECT_EQ(wave_lookup(300, 1, 5), 5);
  EXPECT_EQ(wave_lookup(100, 1, 255), 100);
  EXPECT_EQ(wave_lookup(100, 1, 50), 19);          // 5000 / 255 truncated
  EXPECT_EQ(wave_lookup(209, 2, 100), 40);         // index 104: 10400 / 255 = 40
  EXPECT_EQ(wave_lookup(65536 + 17, 1, 255), 17);  // the index wraps after 65536 entries
  EXPECT_EQ(wave_lookup(4096 + 17, 1, 255), 255);  // ... and not before
  EXPECT_EQ(wave_lookup(3 * 65536 * 5 + 5 * 200, 5, 640), 501 - 256);
  EXPECT_EQ(wave_image_at(65535), 255);
}

TEST(WaveLookup, FullWaveGivesAmplitude) {
  FixtureImages fx;
  fx.load_flat(img_mapper, 256, 256, 255);
  for (int32_t a : {0, 1, 49, 50, 12345, 3276799, INT32_MAX}) EXPECT_EQ(wave_lookup(a, 10, 5), 5) << a;
}

// A WaveImage smaller than the table reads as 0 beyond its pixels rather
// than past the end of the block.
TEST(WaveLookup, ShortWaveImageReadsZeroBeyondIt) {
  FixtureImages fx;
  fx.load_flat(img_mapper, 16, 16, 255);
  EXPECT_EQ(wave_lookup(255, 1, 100), 100);
  EXPECT_EQ(wave_lookup(256, 1, 100), 0);
  EXPECT_EQ(wave_lookup(65535, 1, 100), 0);
  img_mapper = ImageRecord{};
  EXPECT_EQ(wave_lookup(0, 1, 100), 0);
}

}  // namespace
