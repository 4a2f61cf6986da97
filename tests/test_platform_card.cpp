// The emulated card and PC: scan-out of the 8-bit, direct-colour and VGA
// planar modes, the VGA register state machines, the retrace bit, the
// address space and the DPMI services.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <vector>

#include "platform/host/host.h"
#include "platform/pc/bios.h"
#include "platform/pc/card.h"
#include "platform/pc/dpmi.h"
#include "platform/pc/pc_memory.h"
#include "platform/pc/ports.h"
#include "platform/pc/scanout.h"

namespace {

class Card : public ::testing::Test {
 protected:
  void SetUp() override {
    host_configure(host_headless());
    pc_install_default_card();
  }
  void TearDown() override { host_configure(HostConfig{}); }

  static void set_mode(uint16_t bx) {
    Int10Regs r = {0x4F02, bx, 0, 0};
    pm_int10(&r);
    ASSERT_EQ(r.eax & 0xFFFF, 0x004Fu) << std::hex << bx;
  }
  static void bios_mode(uint8_t al) {
    Int10Regs r = {al, 0, 0, 0};
    pm_int10(&r);
  }
  static void dac_set(int index, uint8_t r, uint8_t g, uint8_t b) {
    outp(VGA_DAC_WRITE_INDEX, static_cast<uint8_t>(index));
    outp(VGA_DAC_DATA, r);
    outp(VGA_DAC_DATA, g);
    outp(VGA_DAC_DATA, b);
  }
  static std::vector<uint8_t> scan(ScanoutSize* size) {
    *size = scanout_size();
    std::vector<uint8_t> rgb(size_t(size->width) * size->height * 3);
    scanout_render(rgb.data(), rgb.size());
    return rgb;
  }
  static std::vector<uint8_t> pixel(const std::vector<uint8_t>& rgb, int width, int x, int y) {
    const size_t at = (size_t(y) * width + x) * 3;
    return {rgb[at], rgb[at + 1], rgb[at + 2]};
  }
  // What the alternative output layer does to leave chain-4: mode
  // 13h, unchained, the 480-line timing with the protect bit handled.
  static void unchain_320x240() {
    bios_mode(0x13);
    outpw(VGA_SEQ_INDEX, 0x0604);
    outpw(VGA_SEQ_INDEX, 0x0100);
    outp(VGA_MISC_WRITE, 0xE3);
    outpw(VGA_SEQ_INDEX, 0x0300);
    outp(VGA_CRTC_INDEX, 0x11);
    outp(VGA_CRTC_DATA, inp(VGA_CRTC_DATA) & 0x7F);
    const uint16_t table[] = {0x0D06, 0x3E07, 0x4109, 0xEA10, 0xAC11, 0xDF12, 0x0014, 0xE715, 0x0616, 0xE317};
    for (uint16_t pair : table) outpw(VGA_CRTC_INDEX, pair);
    outpw(VGA_SEQ_INDEX, 0x0F02);
  }
};

using Bytes = std::vector<uint8_t>;

TEST_F(Card, DacSixBitValuesWidenToEightBits) {
  set_mode(0x4101);
  uint8_t* vram = card_vram();
  for (int v = 0; v < 64; ++v) {
    dac_set(v, static_cast<uint8_t>(v), 0, static_cast<uint8_t>(63 - v));
    vram[v] = static_cast<uint8_t>(v);
  }
  dac_set(200, 0xFF, 0x40, 0x7F);  // the DAC keeps the low six bits only
  vram[640 * 479 + 639] = 200;
  ScanoutSize size;
  const Bytes rgb = scan(&size);
  ASSERT_EQ(size.width, 640);
  ASSERT_EQ(size.height, 480);
  for (int v = 0; v < 64; ++v) {
    const uint8_t wide = static_cast<uint8_t>((v * 255 + 31) / 63);
    const uint8_t other = static_cast<uint8_t>(((63 - v) * 255 + 31) / 63);
    EXPECT_EQ(pixel(rgb, 640, v, 0), (Bytes{wide, 0, other})) << v;
  }
  EXPECT_EQ(pixel(rgb, 640, 0, 0)[0], 0);
  EXPECT_EQ(pixel(rgb, 640, 63, 0)[0], 255);
  EXPECT_EQ(pixel(rgb, 640, 32, 0)[0], 130);
  EXPECT_EQ(pixel(rgb, 640, 639, 479), (Bytes{255, 0, 255}));
  // Reading back through 3C7h/3C9h steps the same way.
  outp(VGA_DAC_READ_INDEX, 62);
  const Bytes back = {inp(VGA_DAC_DATA), inp(VGA_DAC_DATA), inp(VGA_DAC_DATA), inp(VGA_DAC_DATA)};
  EXPECT_EQ(back, (Bytes{62, 0, 1, 63}));
}

TEST_F(Card, DirectColourScanOut) {
  set_mode(0x4121);  // 320x240, 5:6:5
  uint8_t* vram = card_vram();
  vram[0] = 0x00;
  vram[1] = 0xF8;  // red
  vram[2] = 0xE0;
  vram[3] = 0x07;  // green
  vram[4] = 0x1F;
  vram[5] = 0x00;  // blue
  ScanoutSize size;
  Bytes rgb = scan(&size);
  EXPECT_EQ(size.width, 320);
  EXPECT_EQ(size.height, 240);
  EXPECT_EQ(pixel(rgb, 320, 0, 0), (Bytes{255, 0, 0}));
  EXPECT_EQ(pixel(rgb, 320, 1, 0), (Bytes{0, 255, 0}));
  EXPECT_EQ(pixel(rgb, 320, 2, 0), (Bytes{0, 0, 255}));
  set_mode(0x4120);  // 5:5:5
  vram[0] = 0x00;
  vram[1] = 0x7C;
  vram[2] = 0x10;
  vram[3] = 0x42;  // 1 0000 1000 0 10000: 16, 16, 16
  rgb = scan(&size);
  EXPECT_EQ(pixel(rgb, 320, 0, 0), (Bytes{255, 0, 0}));
  EXPECT_EQ(pixel(rgb, 320, 1, 0), Bytes(3, static_cast<uint8_t>((16 * 255 + 15) / 31)));
  set_mode(0x4122);  // 24-bit, stored blue, green, red
  vram[0] = 30;
  vram[1] = 20;
  vram[2] = 10;
  rgb = scan(&size);
  EXPECT_EQ(pixel(rgb, 320, 0, 0), (Bytes{10, 20, 30}));
}

TEST_F(Card, TextModeShowsNothing) {
  EXPECT_EQ(card_current_mode(), BIOS_MODE_TEXT);
  const ScanoutSize size = scanout_size();
  EXPECT_EQ(size.width, 0);
  EXPECT_EQ(size.height, 0);
}

TEST_F(Card, Mode13hIsChained320x200) {
  bios_mode(0x13);
  dac_set(9, 63, 0, 0);
  const uint8_t nine = 9;
  pc_mem_write(0xA0000 + 199 * 320 + 317, &nine, 1);
  ScanoutSize size;
  const Bytes rgb = scan(&size);
  ASSERT_EQ(size.width, 320);
  ASSERT_EQ(size.height, 200);
  EXPECT_EQ(pixel(rgb, 320, 317, 199), (Bytes{255, 0, 0}));
  EXPECT_EQ(pixel(rgb, 320, 316, 199), (Bytes{0, 0, 0}));
}

TEST_F(Card, UnchainedPlanesScanOutThroughStartAddressAndLineRepeat) {
  unchain_320x240();
  for (int i = 0; i < 4; ++i) dac_set(10 + i, static_cast<uint8_t>(i * 20), 0, 0);
  // Each plane gets its own index over both pages: pixel x comes from
  // plane x % 4 at byte x / 4 of its row.
  for (int p = 0; p < 4; ++p) {
    outpw(VGA_SEQ_INDEX, static_cast<uint16_t>((1 << p) << 8 | 0x02));
    pc_mem_fill(0xA0000, static_cast<uint8_t>(10 + p), 65536);
  }
  // Second page (start 32768): a marker at row 5, pixel 6 (plane 2, byte 1).
  outpw(VGA_SEQ_INDEX, 0x0402);
  const uint8_t marker = 13;
  pc_mem_write(0xA0000 + 32768 + 5 * 80 + 1, &marker, 1);
  ScanoutSize size;
  Bytes rgb = scan(&size);
  ASSERT_EQ(size.width, 320);
  ASSERT_EQ(size.height, 240);
  for (int x = 0; x < 8; ++x) EXPECT_EQ(pixel(rgb, 320, x, 0)[0], ((x % 4) * 20 * 255 + 31) / 63) << x;
  EXPECT_EQ(pixel(rgb, 320, 6, 5)[0], pixel(rgb, 320, 2, 0)[0]);
  outpw(VGA_CRTC_INDEX, 0x800C);  // start address 8000h
  outpw(VGA_CRTC_INDEX, 0x000D);
  rgb = scan(&size);
  EXPECT_EQ(pixel(rgb, 320, 6, 5)[0], pixel(rgb, 320, 3, 0)[0]);
  EXPECT_NE(pixel(rgb, 320, 6, 5)[0], pixel(rgb, 320, 2, 0)[0]);
  // No line repeat: the same 480 scan lines show 480 rows.
  outpw(VGA_CRTC_INDEX, 0x0009);
  EXPECT_EQ(scanout_size().height, 480);
  // Reads come from the plane the graphics controller selects.
  outpw(VGA_GC_INDEX, 0x0304);
  uint8_t b = 0;
  pc_mem_read(0xA0000 + 100, &b, 1);
  EXPECT_EQ(b, 13);
}

TEST_F(Card, CrtcProtectBitGuardsRegisters0To7) {
  bios_mode(0x13);
  outp(VGA_CRTC_INDEX, 0x11);
  ASSERT_TRUE(inp(VGA_CRTC_DATA) & 0x80);  // the BIOS leaves it locked
  outpw(VGA_CRTC_INDEX, 0x0D06);
  outp(VGA_CRTC_INDEX, 0x06);
  EXPECT_EQ(inp(VGA_CRTC_DATA), 0xBF);
  outpw(VGA_CRTC_INDEX, 0x3E07);  // only the line-compare bit 4 gets through
  outp(VGA_CRTC_INDEX, 0x07);
  EXPECT_EQ(inp(VGA_CRTC_DATA), (0x1F & ~0x10) | (0x3E & 0x10));
  outpw(VGA_CRTC_INDEX, 0x0E11);
  outpw(VGA_CRTC_INDEX, 0x0D06);
  outp(VGA_CRTC_INDEX, 0x06);
  EXPECT_EQ(inp(VGA_CRTC_DATA), 0x0D);
}

TEST_F(Card, RetraceBitFlipsOnEveryReadWithoutAClock) {
  // Headless, nothing may wait on a clock: each read sees the other state,
  // so a wait for the end and then the start of a retrace takes two reads.
  bool before = inp(VGA_INPUT_STATUS) & INPUT_STATUS_RETRACE;
  for (int i = 0; i < 6; ++i) {
    const bool now = inp(VGA_INPUT_STATUS) & INPUT_STATUS_RETRACE;
    EXPECT_NE(now, before) << i;
    before = now;
  }
}

TEST_F(Card, RetraceBitFollowsTheDisplayClockInRealTime) {
  HostConfig host;
  host.monitor = MonitorKind::WINDOW;
  host.time = KitTime::REAL;
  host.display_hz = 100;
  host_configure(host);
  bool seen_set = false, seen_clear = false;
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(2);
  while (!(seen_set && seen_clear) && std::chrono::steady_clock::now() < end) {
    if (inp(VGA_INPUT_STATUS) & INPUT_STATUS_RETRACE)
      seen_set = true;
    else
      seen_clear = true;
  }
  EXPECT_TRUE(seen_set);
  EXPECT_TRUE(seen_clear);
}

TEST_F(Card, BankWindowReachesAllVideoMemory) {
  set_mode(0x0111);  // banked access, no linear frame buffer
  Int10Regs r = {0x4F05, 0x0000, 0, 2};
  pm_int10(&r);
  EXPECT_EQ(r.eax & 0xFFFF, 0x004Fu);
  const uint8_t v = 0x77;
  pc_mem_write(0xA0000 + 16, &v, 1);
  EXPECT_EQ(card_vram()[2 * 65536 + 16], 0x77);
  Int10Regs bad = {0x4F05, 0x0001, 0, 0};  // window B does not exist
  pm_int10(&bad);
  EXPECT_EQ(bad.eax & 0xFFFF, 0x014Fu);
  // A mode the card lacks, or the frame buffer of a mode without one, fails.
  Int10Regs unknown = {0x4F02, 0x4155, 0, 0};
  pm_int10(&unknown);
  EXPECT_EQ(unknown.eax & 0xFFFF, 0x014Fu);
  EXPECT_EQ(card_current_mode(), 0x111);
}

TEST_F(Card, AddressSpaceEdges) {
  // Nothing backs the space above the first megabyte until it is mapped.
  uint8_t b[4] = {1, 2, 3, 4};
  pc_mem_read(0x200000, b, 4);
  EXPECT_EQ(b[0], 0xFF);
  EXPECT_EQ(pc_linear_ptr(0x200000, 1), nullptr);
  EXPECT_EQ(pc_linear_ptr(0xA0000, 1), nullptr);  // the window is no plain memory
  EXPECT_EQ(pc_linear_ptr(0x9FFFF, 2), nullptr);  // nor a run into it
  EXPECT_NE(pc_linear_ptr(0x9FFFE, 2), nullptr);
  pc_mem_write(0xFFFFFFFEu, b, 4);  // the top of the space swallows writes
  uint32_t linear = 0;
  ASSERT_TRUE(dpmi_map_physical(0xE0000000u, 0x1000, &linear));
  EXPECT_NE(pc_linear_ptr(linear, 0x1000), nullptr);
  EXPECT_EQ(pc_linear_ptr(linear, 0x1001), nullptr);  // the mapping ends there
  EXPECT_FALSE(dpmi_map_physical(0xE0000000u, 0, &linear));
}

TEST_F(Card, DosBlocksAndRealModeCalls) {
  uint16_t seg1, sel1, seg2, sel2;
  ASSERT_TRUE(dpmi_alloc_dos(257, &seg1, &sel1));
  ASSERT_TRUE(dpmi_alloc_dos(16, &seg2, &sel2));
  EXPECT_GE(seg2, seg1 + 257);
  EXPECT_EQ(dpmi_selector_base(sel1), uint32_t{seg1} * 16);
  EXPECT_TRUE(dpmi_free_dos(sel1));
  EXPECT_FALSE(dpmi_free_dos(sel1));
  uint16_t seg3, sel3;
  ASSERT_TRUE(dpmi_alloc_dos(100, &seg3, &sel3));
  EXPECT_EQ(seg3, seg1);  // the freed room is used again
  EXPECT_FALSE(dpmi_alloc_dos(0xA000, &seg3, &sel3));
  RealModeRegs regs = {};
  EXPECT_FALSE(dpmi_real_int(0x21, 0, &regs));
  EXPECT_TRUE(regs.flags & REAL_FLAG_CARRY);
}

}  // namespace
