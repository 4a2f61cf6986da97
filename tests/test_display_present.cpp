// Palette upload and frame presentation on the emulated card: the DAC's
// index handling, the screen rows the show's frame covers, and the three
// true-colour conversions.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "display/palette.h"
#include "display/present.h"
#include "display/vbe.h"
#include "platform/host/host.h"
#include "platform/pc/card.h"
#include "platform/pc/pc_memory.h"
#include "platform/pc/ports.h"

namespace {

class Display : public ::testing::Test {
 protected:
  void SetUp() override {
    host_configure(host_headless());
    pc_install_default_card();
    vbe_open();
  }
  void TearDown() override { host_configure(HostConfig{}); }

  // Sets a mode with its linear frame buffer; returns the mode.
  uint16_t set_lfb_mode(uint32_t w, uint32_t h, uint32_t bpp) {
    const uint16_t mode = vbe_find_mode(w, h, bpp, 1);
    EXPECT_NE(mode, VBE_NO_MODE);
    vbe_set_mode(mode, 1);
    return mode;
  }

  static std::vector<uint8_t> dac(int index) {
    uint8_t rgb[3];
    card_dac_entry(index, rgb);
    return {rgb[0], rgb[1], rgb[2]};
  }
};

using Bytes = std::vector<uint8_t>;

TEST_F(Display, PaletteCountZeroWritesOnlyTheIndex) {
  const Bytes before = dac(5);
  const uint8_t unused[3] = {1, 2, 3};
  vga_set_palette(unused, 5, 0);
  EXPECT_EQ(dac(5), before);
  // The index was written: the next three data bytes land in entry 5.
  outp(VGA_DAC_DATA, 10);
  outp(VGA_DAC_DATA, 20);
  outp(VGA_DAC_DATA, 30);
  EXPECT_EQ(dac(5), (Bytes{10, 20, 30}));
}

TEST_F(Display, OneEntryChangesThatEntryAlone) {
  std::vector<Bytes> before;
  for (int i = 0; i < 256; ++i) before.push_back(dac(i));
  const uint8_t p[3] = {63, 1, 32};
  vga_set_palette(p, 16, 1);
  for (int i = 0; i < 256; ++i) EXPECT_EQ(dac(i), i == 16 ? (Bytes{63, 1, 32}) : before[i]) << i;
}

TEST_F(Display, GreyRampThroughTheAutoIncrement) {
  uint8_t ramp[768];
  for (int i = 0; i < 768; ++i) ramp[i] = static_cast<uint8_t>((i / 3) >> 2);
  vga_set_palette(ramp, 0, 256);
  for (int i = 0; i < 256; ++i) EXPECT_EQ(dac(i), Bytes(3, static_cast<uint8_t>(i >> 2))) << i;
  for (int i : {0, 1, 2, 3}) EXPECT_EQ(dac(i), Bytes(3, 0));
  for (int i : {252, 253, 254, 255}) EXPECT_EQ(dac(i), Bytes(3, 63));
  // The index steps after every third byte and wraps past 255.
  const uint8_t two[6] = {1, 2, 3, 4, 5, 6};
  vga_set_palette(two, 255, 2);
  EXPECT_EQ(dac(255), (Bytes{1, 2, 3}));
  EXPECT_EQ(dac(0), (Bytes{4, 5, 6}));
  // A new index starts a new triple: a half-written entry is dropped.
  outp(VGA_DAC_WRITE_INDEX, 7);
  outp(VGA_DAC_DATA, 9);
  outp(VGA_DAC_WRITE_INDEX, 8);
  outp(VGA_DAC_DATA, 11);
  outp(VGA_DAC_DATA, 12);
  outp(VGA_DAC_DATA, 13);
  EXPECT_EQ(dac(8), (Bytes{11, 12, 13}));
  EXPECT_NE(dac(7)[0], 9);
}

TEST_F(Display, VbePaletteReordersAndLeavesTheFourthByte) {
  uint8_t pal[768];
  for (int i = 0; i < 768; ++i) pal[i] = static_cast<uint8_t>((i * 7) & 63);
  const uint32_t buffer = uint32_t{vbe_buffer_segment} * 16;
  pc_mem_fill(buffer, 0x5A, 1024);
  vbe_set_palette(pal);
  for (int i = 0; i < 256; ++i) EXPECT_EQ(dac(i), (Bytes{pal[3 * i], pal[3 * i + 1], pal[3 * i + 2]})) << i;
  uint8_t table[1024];
  pc_mem_read(buffer, table, sizeof table);
  for (int i = 0; i < 256; ++i) {
    EXPECT_EQ(table[4 * i], pal[3 * i + 2]);
    EXPECT_EQ(table[4 * i + 2], pal[3 * i]);
    EXPECT_EQ(table[4 * i + 3], 0x5A) << i;
  }
}

TEST_F(Display, ShowsFrameOnRows40To439Only) {
  set_lfb_mode(640, 480, 8);
  uint8_t* screen = pc_linear_ptr(lfb_linear, 640 * 480);
  ASSERT_NE(screen, nullptr);
  std::memset(screen, 0xAB, 640 * 480);
  std::vector<uint8_t> frame(256000);
  for (size_t i = 0; i < frame.size(); ++i) frame[i] = static_cast<uint8_t>(i / 640 * 3 + i % 640);
  lfb_present(25600, 256000, frame.data());
  for (int y = 0; y < 480; ++y) {
    const uint8_t* row = screen + y * 640;
    if (y < 40 || y >= 440) {
      EXPECT_EQ(std::vector<uint8_t>(row, row + 640), std::vector<uint8_t>(640, 0xAB)) << y;
    } else {
      EXPECT_EQ(std::memcmp(row, frame.data() + (y - 40) * 640, 640), 0) << y;
    }
  }
  // Only whole 4-byte units are copied.
  std::memset(screen, 0, 16);
  lfb_present(0, 7, frame.data());
  EXPECT_EQ(std::memcmp(screen, frame.data(), 4), 0);
  EXPECT_EQ(screen[4], 0);
}

// One true-colour pixel in, its screen bytes out, for each conversion.
TEST_F(Display, TrueColourConversions) {
  struct Case {
    int bpp;
    uint8_t r, g, b;
    uint32_t word;  // 15/16: the 16-bit word; 24: bytes b, g, r
  } cases[] = {
      {16, 255, 255, 255, 0xFFFF}, {16, 255, 0, 0, 0xF800},    {16, 0, 255, 0, 0x07E0},
      {16, 0, 0, 255, 0x001F},     {16, 7, 3, 7, 0x0000},      {16, 8, 4, 8, 0x0821},
      {15, 255, 0, 0, 0x7C00},     {15, 8, 8, 8, 0x0421},      {15, 255, 255, 255, 0x7FFF},
      {15, 7, 7, 7, 0x0000},       {24, 10, 20, 30, 0x0A141E},
  };
  for (const Case& c : cases) {
    set_lfb_mode(320, 240, static_cast<uint32_t>(c.bpp));
    std::vector<uint8_t> src(64000 * 4, 0);
    src[0] = c.r;
    src[1] = c.g;
    src[2] = c.b;
    src[3] = 0x99;  // ignored
    const uint32_t offset = c.bpp == 24 ? 19200 : 12800;
    if (c.bpp == 15) lfb_present_15(offset, 64000, src.data());
    if (c.bpp == 16) lfb_present_16(offset, 64000, src.data());
    if (c.bpp == 24) lfb_present_24(offset, 64000, src.data());
    const uint8_t* out = pc_linear_ptr(lfb_linear + offset, 8);
    ASSERT_NE(out, nullptr);
    if (c.bpp == 24) {
      EXPECT_EQ((Bytes{out[0], out[1], out[2]}), (Bytes{c.b, c.g, c.r})) << "24-bit";
    } else {
      EXPECT_EQ(out[0] | out[1] << 8, static_cast<int>(c.word))
          << c.bpp << " " << int(c.r) << "," << int(c.g) << "," << int(c.b);
      EXPECT_EQ(out[2] | out[3] << 8, 0);  // the second pixel of the unit is black
    }
  }
}

TEST_F(Display, ConversionsWriteWholeUnitsInPlace) {
  set_lfb_mode(320, 240, 16);
  uint8_t* screen = pc_linear_ptr(lfb_linear, 320 * 240 * 2);
  ASSERT_NE(screen, nullptr);
  std::memset(screen, 0xEE, 320 * 240 * 2);
  std::vector<uint8_t> src(64000 * 4, 0xFF);
  lfb_present_16(12800, 64000, src.data());
  EXPECT_EQ(screen[12799], 0xEE);
  EXPECT_EQ(screen[12800], 0xFF);
  EXPECT_EQ(screen[12800 + 128000 - 1], 0xFF);
  EXPECT_EQ(screen[12800 + 128000], 0xEE);  // rows 220..239 untouched
  // An odd count leaves the last half unit out; 24-bit works in eights.
  std::memset(screen, 0, 64);
  lfb_present_15(0, 3, src.data());
  EXPECT_EQ(screen[3], 0x7F);
  EXPECT_EQ(screen[4], 0);
  set_lfb_mode(320, 240, 24);
  screen = pc_linear_ptr(lfb_linear, 64);
  std::memset(screen, 0, 64);
  lfb_present_24(0, 15, src.data());
  EXPECT_EQ(screen[23], 0xFF);
  EXPECT_EQ(screen[24], 0);
}

}  // namespace
