// The output layer's converting presenters: hi-colour through the banked
// window, and the planar 256-colour modes one plane at a time.
#include <cstdint>

#include "display/output.h"
#include "platform/pc/bios.h"
#include "platform/pc/pc_memory.h"
#include "platform/pc/ports.h"

namespace {

inline constexpr uint32_t VGA_WINDOW = 0xA0000;
inline constexpr uint32_t BANK_BYTES = 65536;
inline constexpr uint32_t FRAME_PIXELS = 64000;
inline constexpr uint32_t PLANE_PIXELS = FRAME_PIXELS / 4;  // 200 rows of 80
inline constexpr uint32_t PLANE_ROW = 80;

// Banked 320x240x16: 640-byte rows, the frame on rows 20-219.
inline constexpr uint32_t BANKED_START = 20 * 640;
inline constexpr uint32_t BANKED_BYTES = FRAME_PIXELS * 2;
// Unchained: 20 rows down in 240-row pages, 40 rows down in the 480-row screen.
inline constexpr uint32_t PAGE_CENTRE = 20 * PLANE_ROW;
inline constexpr uint32_t COLOR480_START = 40 * PLANE_ROW;

uint8_t banked_screen[BANKED_BYTES];
uint8_t plane_bytes[2 * PLANE_PIXELS];

void set_window(uint32_t position) {
  Int10Regs regs = {};
  regs.eax = 0x4F05;
  regs.ebx = 0;  // set the position of window A
  regs.edx = position & 0xFFFF;
  pm_int10(&regs);
}

void select_plane(uint32_t plane) { outpw(VGA_SEQ_INDEX, static_cast<uint16_t>((1u << plane) << 8 | 0x02)); }

// Red / 4 + green / 4 + blue / 4: 0..189, an average under the grey palette.
void gray_plane(const uint8_t* __restrict px, uint8_t* __restrict out) {
  for (uint32_t i = 0; i < PLANE_PIXELS; ++i)
    out[i] = static_cast<uint8_t>((px[16 * i] >> 2) + (px[16 * i + 1] >> 2) + (px[16 * i + 2] >> 2));
}

// Three bits of red, three of green, two of blue.
void rgb332_plane(const uint8_t* __restrict px, uint8_t* __restrict out) {
  for (uint32_t i = 0; i < PLANE_PIXELS; ++i)
    out[i] =
        static_cast<uint8_t>((px[16 * i] >> 5) | (px[16 * i + 1] >> 5) << 3 | (px[16 * i + 2] >> 6) << 6);
}

// Two screen rows per frame row: 16 x blue level + red / 16 above (blue
// level = blue / 16 - 1, at least 0), 240 + green / 16 below.
void color480_plane(const uint8_t* __restrict px, uint8_t* __restrict out) {
  for (uint32_t y = 0; y < 200; ++y) {
    const uint8_t* __restrict row = px + 16 * PLANE_ROW * y;
    uint8_t* __restrict upper = out + 2 * PLANE_ROW * y;
    uint8_t* __restrict lower = upper + PLANE_ROW;
    for (uint32_t k = 0; k < PLANE_ROW; ++k) {
      const uint32_t blue = row[16 * k + 2] >> 4;
      const uint32_t level = blue - (blue != 0);
      upper[k] = static_cast<uint8_t>(level << 4 | row[16 * k] >> 4);
      lower[k] = static_cast<uint8_t>(240 + (row[16 * k + 1] >> 4));
    }
  }
}

// Draws the frame into the hidden page one plane at a time, then shows it.
template <typename Convert>
void present_paged(const uint8_t* frame, uint32_t* page, Convert convert) {
  for (uint32_t p = 0; p < 4; ++p) {
    select_plane(p);
    convert(frame + 4 * p, plane_bytes);
    pc_mem_write(VGA_WINDOW + *page + PAGE_CENTRE, plane_bytes, PLANE_PIXELS);
  }
  vga_set_start(static_cast<uint16_t>(*page));
  *page ^= PAGE_FIRST;
}

}  // namespace

void banked_present_16(const uint8_t* frame) {
  const uint8_t* __restrict in = frame;
  uint8_t* __restrict out = banked_screen;
  for (uint32_t i = 0; i < FRAME_PIXELS; ++i) {
    const uint32_t w = (in[4 * i] >> 3) << 11 | (in[4 * i + 1] >> 2) << 5 | in[4 * i + 2] >> 3;
    out[2 * i] = static_cast<uint8_t>(w);
    out[2 * i + 1] = static_cast<uint8_t>(w >> 8);
  }
  // Screen bytes 0-65535 at window position 0, the next 64 KiB one step of
  // 64 KiB further, and so on: three window changes a frame.
  for (uint32_t bank = 0; bank * BANK_BYTES < BANKED_START + BANKED_BYTES; ++bank) {
    const uint32_t bank_start = bank * BANK_BYTES;
    const uint32_t from = bank_start > BANKED_START ? bank_start : BANKED_START;
    const uint32_t bank_end = bank_start + BANK_BYTES;
    const uint32_t to = bank_end < BANKED_START + BANKED_BYTES ? bank_end : BANKED_START + BANKED_BYTES;
    if (from >= to) continue;
    set_window(bank * bank_step);
    pc_mem_write(VGA_WINDOW + (from - bank_start), banked_screen + (from - BANKED_START), to - from);
  }
}

void planar_present_gray(const uint8_t* frame) { present_paged(frame, &page_offset[PAGE_GRAY], gray_plane); }

void planar_present_rgb332(const uint8_t* frame) {
  present_paged(frame, &page_offset[PAGE_RGB332], rgb332_plane);
}

void planar_present_color480(const uint8_t* frame) {
  // No second page here: the 480 rows take more than half of each plane.
  for (uint32_t p = 0; p < 4; ++p) {
    select_plane(p);
    color480_plane(frame + 4 * p, plane_bytes);
    pc_mem_write(VGA_WINDOW + COLOR480_START, plane_bytes, 2 * PLANE_PIXELS);
  }
}
