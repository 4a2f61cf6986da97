// Tests of the 320x200 toolkit: roto_zoom's steps and layouts, blend, plane
// lookup, blurs, shading, the point rotator, number routines, sine tables.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "assets/catalogue.h"
#include "display/toolkit.h"
#include "show/show.h"
#include "support/fixture_images.h"

namespace {

constexpr uint8_t SENTINEL = 0xA5;

// Every toolkit global back to what it was once the test ends.
class Toolkit : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_roto = {roto_angle,    roto_scale,    roto_centre_x,  roto_centre_y,
                  roto_origin_u, roto_origin_v, roto_first_row, roto_last_row};
    saved_layout = roto_layout;
    saved_rot = {rot_angle_x, rot_angle_y, rot_angle_z};
    saved_seed = random_seed;
    saved_lfsr = lfsr_state;
  }
  void TearDown() override {
    roto_angle = saved_roto[0];
    roto_scale = saved_roto[1];
    roto_centre_x = saved_roto[2];
    roto_centre_y = saved_roto[3];
    roto_origin_u = saved_roto[4];
    roto_origin_v = saved_roto[5];
    roto_first_row = saved_roto[6];
    roto_last_row = saved_roto[7];
    roto_layout = saved_layout;
    rot_angle_x = saved_rot[0];
    rot_angle_y = saved_rot[1];
    rot_angle_z = saved_rot[2];
    random_seed = saved_seed;
    lfsr_state = saved_lfsr;
  }
  std::vector<int16_t> saved_roto;
  uint8_t saved_layout = 0;
  std::vector<uint8_t> saved_rot;
  uint32_t saved_seed = 0;
  uint16_t saved_lfsr = 0;
};

// Textures whose texel is its own column (u) or its own row (v).
std::vector<uint8_t> column_texture() {
  std::vector<uint8_t> t(TEXTURE_BYTES);
  for (uint32_t i = 0; i < TEXTURE_BYTES; ++i) t[i] = static_cast<uint8_t>(i);
  return t;
}
std::vector<uint8_t> row_texture() {
  std::vector<uint8_t> t(TEXTURE_BYTES);
  for (uint32_t i = 0; i < TEXTURE_BYTES; ++i) t[i] = static_cast<uint8_t>(i >> 8);
  return t;
}

// The texture position of output row y, pixel x, in closed form: the origin
// at the centre plus x - cx row steps and y - cy line steps, 16-bit wrap.
void expected_texel(int x, int y, uint16_t* col, uint16_t* row) {
  const int a = roto_angle & 1023, s = roto_scale;
  const int sn = SineTable1280[a], cs = SineTable1280[a + 256];
  const int du = (s * cs) >> 8, dv = (-s * sn) >> 8, ru = (s * sn) >> 8, rv = (s * cs) >> 8;
  const uint16_t u =
      static_cast<uint16_t>(roto_origin_u + du * (x - roto_centre_x) + ru * (y - roto_centre_y));
  const uint16_t v =
      static_cast<uint16_t>(roto_origin_v + dv * (x - roto_centre_x) + rv * (y - roto_centre_y));
  *col = u >> 8;
  *row = v >> 8;
}

// Renders both textures with the current parameters and checks every
// pixel of rows first..last (layout 0) against the closed form.
void expect_closed_form() {
  const auto cols = column_texture(), rows = row_texture();
  std::vector<uint8_t> a(TOOLKIT_PIXELS, SENTINEL), b(TOOLKIT_PIXELS, SENTINEL);
  roto_zoom(cols.data(), a.data());
  roto_zoom(rows.data(), b.data());
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 320; ++x) {
      const bool drawn = y >= roto_first_row && y <= roto_last_row;
      uint16_t col, row;
      expected_texel(x, y, &col, &row);
      ASSERT_EQ(a[y * 320 + x], drawn ? col : SENTINEL) << "column at " << x << "," << y;
      ASSERT_EQ(b[y * 320 + x], drawn ? row : SENTINEL) << "row at " << x << "," << y;
    }
}

TEST_F(Toolkit, RotoZoomStartsWithItsInitialParameters) {
  // Valid in a fresh process, which is how ctest runs each test.
  EXPECT_EQ(saved_roto, (std::vector<int16_t>{0, 128, 160, 100, static_cast<int16_t>(0x8000),
                                              static_cast<int16_t>(0x8000), 0, 0}));
  EXPECT_EQ(saved_layout, 0);
  EXPECT_EQ(saved_rot, (std::vector<uint8_t>{0, 0, 0}));
  EXPECT_EQ(saved_seed, 0x024400EAu);
  EXPECT_EQ(saved_lfsr, 0xD066);
}

TEST_F(Toolkit, RotoZoomAngleZeroRunsAlongTextureRows) {
  roto_scale = 256;
  roto_first_row = 0;
  roto_last_row = 199;
  const auto cols = column_texture(), rows = row_texture();
  std::vector<uint8_t> a(TOOLKIT_PIXELS), b(TOOLKIT_PIXELS);
  roto_zoom(cols.data(), a.data());
  roto_zoom(rows.data(), b.data());
  // The centre pixel shows texel (128, 128); each row is a run of consecutive texels.
  EXPECT_EQ(a[100 * 320 + 160], 128);
  EXPECT_EQ(b[100 * 320 + 160], 128);
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 320; ++x) {
      ASSERT_EQ(a[y * 320 + x], (x - 32) & 255) << x << "," << y;
      ASSERT_EQ(b[y * 320 + x], (y + 28) & 255) << x << "," << y;
    }
}

TEST_F(Toolkit, RotoZoomQuarterTurnWalksUpTheColumn) {
  roto_angle = 256;
  roto_scale = 256;
  roto_first_row = 0;
  roto_last_row = 199;
  const auto cols = column_texture(), rows = row_texture();
  std::vector<uint8_t> a(TOOLKIT_PIXELS), b(TOOLKIT_PIXELS);
  roto_zoom(cols.data(), a.data());
  roto_zoom(rows.data(), b.data());
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 320; ++x) {
      ASSERT_EQ(a[y * 320 + x], (y + 28) & 255) << x << "," << y;   // the column follows the screen row
      ASSERT_EQ(b[y * 320 + x], (288 - x) & 255) << x << "," << y;  // moving right goes up the texture
    }
}

TEST_F(Toolkit, RotoZoomMatchesTheClosedFormAtAnyAngleAndScale) {
  struct Case {
    int16_t angle, scale, cx, cy, first, last;
    uint16_t ou, ov;
  };
  const Case cases[] = {
      {0, 128, 160, 100, 0, 199, 0x8000, 0x8000},  // the initial zoom: two pixels a texel
      {100, 300, 160, 100, 0, 199, 0x1234, 0xFEDC},
      {-1 - 3 * 1024, 77, 10, 190, 0, 199, 0x8000, 0},  // only the low 10 bits of the angle count
      {700, -200, 0, 0, 37, 150, 0x4321, 0x8765},       // a row range and a negative scale
  };
  for (const Case& c : cases) {
    roto_angle = c.angle;
    roto_scale = c.scale;
    roto_centre_x = c.cx;
    roto_centre_y = c.cy;
    roto_first_row = c.first;
    roto_last_row = c.last;
    roto_origin_u = static_cast<int16_t>(c.ou);
    roto_origin_v = static_cast<int16_t>(c.ov);
    SCOPED_TRACE(c.angle);
    expect_closed_form();
  }
}

TEST_F(Toolkit, RotoZoomLayouts256And128KeepTheirStrides) {
  roto_scale = 256;
  const auto cols = column_texture();
  // Layout 1: rows 10..19 of 256 pixels at stride 256.
  roto_layout = ROTO_LAYOUT_256;
  roto_first_row = 10;
  roto_last_row = 19;
  std::vector<uint8_t> out(TEXTURE_BYTES, SENTINEL);
  roto_zoom(cols.data(), out.data());
  for (int y = 0; y < 256; ++y)
    for (int x = 0; x < 256; ++x) {
      const bool drawn = y >= 10 && y <= 19;
      ASSERT_EQ(out[y * 256 + x], drawn ? (x - 32) & 255 : SENTINEL) << x << "," << y;
    }
  // Layout 2: 128 rows of 128 pixels from row 5, whatever the last row says.
  roto_layout = ROTO_LAYOUT_128;
  roto_first_row = 5;
  roto_last_row = 6;
  std::fill(out.begin(), out.end(), SENTINEL);
  roto_zoom(cols.data(), out.data());
  for (int y = 0; y < 256; ++y)
    for (int x = 0; x < 256; ++x) {
      const bool drawn = y >= 5 && y < 133 && x < 128;
      ASSERT_EQ(out[y * 256 + x], drawn ? (x - 32) & 255 : SENTINEL) << x << "," << y;
    }
}

TEST(BlendBuffers, TableOperandsAreSourceThenDestination) {
  std::vector<uint8_t> dst(TOOLKIT_PIXELS), src(TOOLKIT_PIXELS), table(65536);
  for (uint32_t i = 0; i < TOOLKIT_PIXELS; ++i) {
    dst[i] = static_cast<uint8_t>(i * 5);
    src[i] = static_cast<uint8_t>(i * 3 + 1);
  }
  const std::vector<uint8_t> old = dst;
  for (int i = 0; i < 65536; ++i) table[i] = static_cast<uint8_t>(i & 0xFF);  // entry [a + 256 b] = a
  blend_buffers(dst.data(), src.data(), table.data());
  EXPECT_EQ(dst, src);
  for (int i = 0; i < 65536; ++i) table[i] = static_cast<uint8_t>(7 * (i & 0xFF) + (i >> 8));
  dst = old;
  blend_buffers(dst.data(), src.data(), table.data());
  for (uint32_t i = 0; i < TOOLKIT_PIXELS; ++i)
    ASSERT_EQ(dst[i], static_cast<uint8_t>(7 * src[i] + old[i])) << i;
}

TEST(MapPlanesRgbx, PlaneARowPlaneBColumn) {
  std::vector<uint8_t> planes(3 * TEXTURE_BYTES), a(TOOLKIT_PIXELS), b(TOOLKIT_PIXELS);
  for (uint32_t i = 0; i < planes.size(); ++i) planes[i] = static_cast<uint8_t>(i * 31 + i / 65536 + i / 256);
  for (uint32_t i = 0; i < TOOLKIT_PIXELS; ++i) {
    a[i] = static_cast<uint8_t>(i / 7);
    b[i] = static_cast<uint8_t>(i * 11);
  }
  std::vector<uint8_t> dst(TOOLKIT_RGBX_BYTES, SENTINEL);
  map_planes_rgbx(a.data(), b.data(), planes.data(), dst.data());
  for (uint32_t i = 0; i < TOOLKIT_PIXELS; ++i) {
    const uint32_t index = a[i] * 256u + b[i];
    ASSERT_EQ(dst[4 * i], planes[index]) << i;
    ASSERT_EQ(dst[4 * i + 1], planes[65536 + index]) << i;
    ASSERT_EQ(dst[4 * i + 2], planes[131072 + index]) << i;
    ASSERT_EQ(dst[4 * i + 3], 0) << i;
  }
}

bool on_border(int x, int y) { return x == 0 || x == 319 || y == 0 || y == 199; }

TEST(Blur8Rgbx, UniformColourInsideBlackBorder) {
  std::vector<uint8_t> src(TOOLKIT_RGBX_BYTES), dst(TOOLKIT_RGBX_BYTES, SENTINEL);
  for (uint32_t i = 0; i < TOOLKIT_PIXELS; ++i) {
    src[4 * i] = 200;
    src[4 * i + 1] = 77;
    src[4 * i + 2] = 3;
    src[4 * i + 3] = 99;
  }
  blur8_rgbx(src.data(), dst.data());
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 320; ++x) {
      const uint8_t* p = &dst[(y * 320 + x) * 4];
      const bool edge = on_border(x, y);
      ASSERT_EQ(p[0], edge ? 0 : 200) << x << "," << y;
      ASSERT_EQ(p[1], edge ? 0 : 77) << x << "," << y;
      ASSERT_EQ(p[2], edge ? 0 : 3) << x << "," << y;
      ASSERT_EQ(p[3], 0) << x << "," << y;
    }
}

TEST(Blur8Rgbx, ASpikeReachesItsEightNeighboursOnly) {
  std::vector<uint8_t> src(TOOLKIT_RGBX_BYTES), dst(TOOLKIT_RGBX_BYTES, SENTINEL);
  src[(10 * 320 + 20) * 4 + 1] = 200;  // green at (20, 10)
  blur8_rgbx(src.data(), dst.data());
  for (int y = 8; y <= 12; ++y)
    for (int x = 18; x <= 22; ++x) {
      const bool neighbour = std::abs(x - 20) <= 1 && std::abs(y - 10) <= 1 && !(x == 20 && y == 10);
      EXPECT_EQ(dst[(y * 320 + x) * 4 + 1], neighbour ? 25 : 0) << x << "," << y;
      EXPECT_EQ(dst[(y * 320 + x) * 4], 0);
    }
}

// A spike of 200 in byte 0 at (20, 10); bytes 1-3 and the border of dst
// must keep the sentinel.
void expect_channel0_spike(void (*blur)(const uint8_t*, uint8_t*), bool orthogonal, bool diagonal,
                           uint8_t share) {
  std::vector<uint8_t> src(TOOLKIT_RGBX_BYTES, 0), dst(TOOLKIT_RGBX_BYTES, SENTINEL);
  src[(10 * 320 + 20) * 4] = 200;
  blur(src.data(), dst.data());
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 320; ++x) {
      const uint8_t* p = &dst[(y * 320 + x) * 4];
      const int ax = std::abs(x - 20), ay = std::abs(y - 10);
      const bool gets = (ax + ay == 1 && orthogonal) || (ax == 1 && ay == 1 && diagonal);
      ASSERT_EQ(p[0], on_border(x, y) ? SENTINEL : gets ? share : 0) << x << "," << y;
      ASSERT_EQ(p[1], SENTINEL);
      ASSERT_EQ(p[2], SENTINEL);
      ASSERT_EQ(p[3], SENTINEL);
    }
}

TEST(BlurChannel0, EightNeighboursOrTheFourDiagonalsOfByteZero) {
  expect_channel0_spike(blur8_channel0, true, true, 25);
  expect_channel0_spike(blur_diagonal_channel0, false, true, 50);
}

TEST(Blur4Bytes, FourNeighboursAndBorderUntouched) {
  std::vector<uint8_t> src(TOOLKIT_PIXELS, 0), dst(TOOLKIT_PIXELS, SENTINEL);
  src[10 * 320 + 20] = 203;
  src[0 * 320 + 5] = 100;  // a border pixel still counts as the neighbour above (5, 1)
  blur4_bytes(src.data(), dst.data());
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 320; ++x) {
      const int ax = std::abs(x - 20), ay = std::abs(y - 10);
      uint8_t want = (ax + ay == 1) ? 50 : 0;
      if (x == 5 && y == 1) want = 25;
      if (on_border(x, y)) want = SENTINEL;
      ASSERT_EQ(dst[y * 320 + x], want) << x << "," << y;
    }
}

TEST(Clear64000, ZeroesExactly64000Bytes) {
  std::vector<uint8_t> buf(TOOLKIT_PIXELS + 16, SENTINEL);
  clear_64000(buf.data());
  for (uint32_t i = 0; i < buf.size(); ++i) ASSERT_EQ(buf[i], i < TOOLKIT_PIXELS ? 0 : SENTINEL) << i;
}

TEST(ShadeRgbxFlat, EveryChannelThroughOneRow) {
  FixtureImages fx;
  for (uint32_t i = 0; i < TOOLKIT_RGBX_BYTES; ++i) target_frame[i] = static_cast<uint8_t>(i * 7 + 1);
  const std::vector<uint8_t> before(target_frame, target_frame + TOOLKIT_RGBX_BYTES);
  shade_rgbx_flat(77);
  for (uint32_t i = 0; i < TOOLKIT_RGBX_BYTES; ++i)
    ASSERT_EQ(target_frame[i], (i & 3) == 3 ? 0 : fixture_colour(77, before[i])) << i;
}

struct TurnCase {
  uint8_t ax, ay, az;
  Point3D in, out;
};

TEST_F(Toolkit, RotatePointsQuarterTurnsAndArithmeticShifts) {
  const TurnCase cases[] = {
      {0, 0, 0, {123, -45, 6}, {123, -45, 6}},      // no turn: sine 0, cosine 256
      {0, 0, 64, {100, 0, 0}, {0, 100, 0}},         // a quarter turn about z
      {64, 0, 0, {0, 100, 0}, {0, 0, 100}},         // about x
      {0, 64, 0, {100, 0, 0}, {0, 0, -100}},        // about y
      {0, 0, 32, {-100, 0, 0}, {-71, -71, 0}},      // -18100 >> 8 rounds down, to -71
      {0, 0, 128, {300, 200, 0}, {-300, -200, 0}},  // a half turn: sine 0, cosine -256
  };
  for (const TurnCase& c : cases) {
    rot_angle_x = c.ax;
    rot_angle_y = c.ay;
    rot_angle_z = c.az;
    Point3D pts[2] = {c.in, c.in};
    Point3D out[2] = {};
    rotate_points(pts, out, 1);  // the second point is left alone
    EXPECT_EQ(out[0].x, c.out.x) << int{c.ax} << "," << int{c.ay} << "," << int{c.az};
    EXPECT_EQ(out[0].y, c.out.y) << int{c.ax} << "," << int{c.ay} << "," << int{c.az};
    EXPECT_EQ(out[0].z, c.out.z) << int{c.ax} << "," << int{c.ay} << "," << int{c.az};
    EXPECT_EQ(out[1].x, 0);
    rotate_points(pts, pts, 2);  // in place
    EXPECT_EQ(pts[1].x, c.out.x);
    EXPECT_EQ(pts[1].y, c.out.y);
  }
}

TEST_F(Toolkit, RandomBelowFollowsTheSeed) {
  random_seed = 0x024400EA;
  EXPECT_EQ(random_below(100), 7);
  EXPECT_EQ(random_seed, 0x6C9F7C73u);
  uint32_t seed = random_seed;
  for (int i = 0; i < 1000; ++i) {
    seed = seed * 22695477u + 1;
    const uint16_t n = static_cast<uint16_t>(1 + i * 65);
    ASSERT_EQ(random_below(n), (seed >> 16) % n);
  }
  // A range of 0 gives 0 instead of dividing by zero; the seed moves on.
  const uint32_t before = random_seed;
  EXPECT_EQ(random_below(0), 0);
  EXPECT_EQ(random_seed, before * 22695477u + 1);
  EXPECT_EQ(random_below(1), 0);
}

TEST(Isqrt16, FloorOfTheRootForEveryValue) {
  EXPECT_EQ(isqrt16(65535), 255);
  EXPECT_EQ(isqrt16(15), 3);
  EXPECT_EQ(isqrt16(16), 4);
  EXPECT_EQ(isqrt16(0), 0);
  for (uint32_t v = 0; v < 65536; ++v)
    ASSERT_EQ(isqrt16(static_cast<uint16_t>(v)), static_cast<int>(std::floor(std::sqrt(double(v))))) << v;
}

TEST_F(Toolkit, Lfsr16Sequence) {
  lfsr_state = 0xD066;
  EXPECT_EQ(lfsr16_next(), 0x1D75);
  EXPECT_EQ(lfsr16_next(), 0x2DDE);
  EXPECT_EQ(lfsr_state, 0x2DDE);
}

TEST(SineTables, RowsFollowTheirFormulas) {
  for (int k = 0; k < 1280; ++k)
    ASSERT_EQ(SineTable1280[k], static_cast<int>(std::trunc(256 * std::sin(2 * M_PI * (k % 1024) / 1024))))
        << k;
  EXPECT_EQ(SineTable1280[256], 256);
  for (int k = 1024; k < 1280; ++k) EXPECT_EQ(SineTable1280[k], SineTable1280[k - 1024]) << k;
  for (int k = 0; k < 320; ++k)
    ASSERT_EQ(SineTable256[k], static_cast<int>(std::trunc(257 * std::sin(2 * 3.14159 * (k % 256) / 256))))
        << k;
  const int telling[][2] = {{0, 0}, {1, 6}, {2, 12}, {4, 25}, {26, 153}, {128, 0}, {192, -256}};
  for (const auto& t : telling) EXPECT_EQ(SineTable256[t[0]], t[1]) << t[0];
  for (int k = 61; k <= 67; ++k) EXPECT_EQ(SineTable256[k], 256) << k;
  for (int k = 256; k < 320; ++k) EXPECT_EQ(SineTable256[k], SineTable256[k - 256]) << k;
}

}  // namespace
