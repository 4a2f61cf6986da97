// The unchained VGA modes of the output layer: the register programming that
// turns mode 13h into 320x240 planes, page start, retrace, and their palettes.
#include <array>
#include <cstdint>

#include "display/output.h"
#include "display/palette.h"
#include "platform/pc/bios.h"
#include "platform/pc/pc_memory.h"
#include "platform/pc/ports.h"

namespace {

inline constexpr uint8_t SEQ_RESET = 0x00;
inline constexpr uint8_t SEQ_MAP_MASK = 0x02;
inline constexpr uint8_t SEQ_MEMORY_MODE = 0x04;
inline constexpr uint8_t CRTC_MAX_SCAN_LINE = 0x09;
inline constexpr uint8_t CRTC_START_HIGH = 0x0C;
inline constexpr uint8_t CRTC_START_LOW = 0x0D;
inline constexpr uint8_t CRTC_RETRACE_END = 0x11;

inline constexpr uint32_t VGA_WINDOW = 0xA0000;
// Both pages of every plane lie in the first 64000 plane bytes.
inline constexpr uint32_t CLEAR_BYTES = 64000;

// 320x240 timing over mode 13h: the miscellaneous output value and the CRT
// controller pairs (index, value), written in this order.
struct CrtcPair {
  uint8_t index, value;
};
struct UnchainedTiming {
  uint8_t misc;
  uint8_t count;
  CrtcPair crtc[10];
};
const UnchainedTiming TIMING_320X240 = {
    0xE3,
    10,
    {
        {0x06, 0x0D},  // vertical total
        {0x07, 0x3E},  // overflow
        {0x09, 0x41},  // maximum scan line: each line shown twice
        {0x10, 0xEA},  // vertical retrace start
        {0x11, 0xAC},  // vertical retrace end, protection back on
        {0x12, 0xDF},  // vertical display end
        {0x14, 0x00},  // underline location: doubleword addressing off
        {0x15, 0xE7},  // start vertical blanking
        {0x16, 0x06},  // end vertical blanking
        {0x17, 0xE3},  // mode control: byte addressing
    },
};

inline constexpr int GRAY_ENTRIES = 192;

// Entry i: i / 3 in all three components, so the sum of the three channels
// divided by 4 (0..189) shows as their average.
constexpr std::array<uint8_t, GRAY_ENTRIES * 3> make_gray_palette() {
  std::array<uint8_t, GRAY_ENTRIES * 3> p{};
  for (int i = 0; i < GRAY_ENTRIES; ++i) p[3 * i] = p[3 * i + 1] = p[3 * i + 2] = static_cast<uint8_t>(i / 3);
  return p;
}
constexpr auto GRAY_PALETTE = make_gray_palette();

// 0-239: 16 red levels times 15 blue levels (index 16 x blue + red);
// 240-255: 16 green levels.
constexpr std::array<uint8_t, 768> make_color480_palette() {
  std::array<uint8_t, 768> p{};
  for (int i = 0; i < 256; ++i) {
    if (i < 240) {
      p[3 * i] = static_cast<uint8_t>((i % 16) * 63 / 15);
      p[3 * i + 2] = static_cast<uint8_t>((i / 16) * 63 / 14);
    } else {
      p[3 * i + 1] = static_cast<uint8_t>((i - 240) * 63 / 15);
    }
  }
  return p;
}
constexpr auto COLOR480_PALETTE = make_color480_palette();

void seq_write(uint8_t index, uint8_t value) {
  outpw(VGA_SEQ_INDEX, static_cast<uint16_t>(value << 8 | index));
}
void crtc_write(uint8_t index, uint8_t value) {
  outpw(VGA_CRTC_INDEX, static_cast<uint16_t>(value << 8 | index));
}

void clear_video_memory() { pc_mem_fill(VGA_WINDOW, 0, CLEAR_BYTES); }

}  // namespace

uint32_t page_offset[2] = {PAGE_FIRST, PAGE_FIRST};

void vga_set_unchained_mode() {
  Int10Regs regs = {};
  regs.eax = 0x0013;
  pm_int10(&regs);
  seq_write(SEQ_MEMORY_MODE, 0x06);  // chain-4 off: the planes are addressed one by one
  seq_write(SEQ_RESET, 0x01);
  outp(VGA_MISC_WRITE, TIMING_320X240.misc);
  seq_write(SEQ_RESET, 0x03);
  outp(VGA_CRTC_INDEX, CRTC_RETRACE_END);
  outp(VGA_CRTC_DATA, static_cast<uint8_t>(inp(VGA_CRTC_DATA) & 0x7F));  // unlock 00h-07h
  for (int i = 0; i < TIMING_320X240.count; ++i)
    crtc_write(TIMING_320X240.crtc[i].index, TIMING_320X240.crtc[i].value);
  seq_write(SEQ_MAP_MASK, 0x0F);
  vga_set_start(0);
}

void vga_set_start(uint16_t offset) {
  crtc_write(CRTC_START_HIGH, static_cast<uint8_t>(offset >> 8));
  crtc_write(CRTC_START_LOW, static_cast<uint8_t>(offset));
  vga_wait_retrace();
}

void vga_wait_retrace() {
  while (inp(VGA_INPUT_STATUS) & INPUT_STATUS_RETRACE) {
  }
  while (!(inp(VGA_INPUT_STATUS) & INPUT_STATUS_RETRACE)) {
  }
}

void vga_set_max_scan_line(uint8_t value) { crtc_write(CRTC_MAX_SCAN_LINE, value); }

uint8_t planar_init_color480() {
  vga_set_unchained_mode();
  vga_set_max_scan_line(0);  // every line once: 480 rows
  clear_video_memory();
  vga_set_palette(COLOR480_PALETTE.data(), 0, 256);
  return 0;
}

uint8_t planar_init_gray() {
  page_offset[PAGE_GRAY] = PAGE_FIRST;
  vga_set_unchained_mode();
  clear_video_memory();
  // Entries 192-255 keep what the mode set left; no index reaches them.
  vga_set_palette(GRAY_PALETTE.data(), 0, GRAY_ENTRIES);
  return 0;
}

uint8_t planar_init_rgb332() {
  page_offset[PAGE_RGB332] = PAGE_FIRST;
  vga_set_unchained_mode();
  clear_video_memory();
  uint8_t palette[768];
  for (int i = 0; i < 256; ++i) {
    palette[3 * i] = static_cast<uint8_t>((i % 8) * 8);
    palette[3 * i + 1] = static_cast<uint8_t>(((i / 8) % 8) * 8);
    palette[3 * i + 2] = static_cast<uint8_t>((i / 64) * 16);
  }
  vga_set_palette(palette, 0, 256);
  return 0;
}
