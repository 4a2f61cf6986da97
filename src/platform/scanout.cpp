// Scan-out of the emulated card: turns video memory and the DAC into the RGB
// picture of the current mode, one straight loop per pixel format.
#include "platform/scanout.h"

#include <cstring>

#include "platform/card_state.h"

namespace {

inline constexpr int VGA_WIDTH = 320;

// Packed 8-bit pixels through the DAC, eight at a time from one 8-byte load;
// each pixel is stored as 4 bytes whose last byte the next pixel overwrites,
// so the block loop stops while a pixel is still left for the exact tail.
void expand_indexed(const uint8_t* __restrict src, uint8_t* __restrict dst, size_t n,
                    const uint32_t* __restrict dac) {
  size_t i = 0;
  for (; i + 8 < n; i += 8, dst += 24) {
    uint64_t q;
    std::memcpy(&q, src + i, 8);
    for (int k = 0; k < 8; ++k) {
      const uint32_t v = dac[(q >> (8 * k)) & 0xFF];
      std::memcpy(dst + 3 * k, &v, 4);
    }
  }
  for (; i < n; ++i, dst += 3) {
    const uint32_t a = dac[src[i]];
    dst[0] = static_cast<uint8_t>(a);
    dst[1] = static_cast<uint8_t>(a >> 8);
    dst[2] = static_cast<uint8_t>(a >> 16);
  }
}

inline uint8_t widen5(uint32_t v) { return static_cast<uint8_t>((v * 255 + 15) / 31); }
inline uint8_t widen6(uint32_t v) { return static_cast<uint8_t>((v * 255 + 31) / 63); }

void expand_15(const uint8_t* __restrict src, uint8_t* __restrict dst, size_t n) {
  for (size_t i = 0; i < n; ++i) {
    const uint32_t w = src[2 * i] | uint32_t{src[2 * i + 1]} << 8;
    dst[3 * i] = widen5((w >> 10) & 31);
    dst[3 * i + 1] = widen5((w >> 5) & 31);
    dst[3 * i + 2] = widen5(w & 31);
  }
}

void expand_16(const uint8_t* __restrict src, uint8_t* __restrict dst, size_t n) {
  for (size_t i = 0; i < n; ++i) {
    const uint32_t w = src[2 * i] | uint32_t{src[2 * i + 1]} << 8;
    dst[3 * i] = widen5((w >> 11) & 31);
    dst[3 * i + 1] = widen6((w >> 5) & 63);
    dst[3 * i + 2] = widen5(w & 31);
  }
}

// Direct colour of 3 or 4 bytes a pixel, stored blue, green, red (, unused).
void expand_bgr(const uint8_t* __restrict src, uint8_t* __restrict dst, size_t n, size_t step) {
  for (size_t i = 0; i < n; ++i) {
    dst[3 * i] = src[step * i + 2];
    dst[3 * i + 1] = src[step * i + 1];
    dst[3 * i + 2] = src[step * i];
  }
}

void render_vbe(const Machine& m, uint8_t* rgb) {
  const CardMode& mode = *m.vbe_mode;
  const size_t n = size_t{mode.width} * mode.height;
  const uint8_t* vram = m.vram.get();
  switch (mode.bpp) {
    case 8: expand_indexed(vram, rgb, n, m.vga.dac_rgb); break;
    case 15: expand_15(vram, rgb, n); break;
    case 16: expand_16(vram, rgb, n); break;
    case 24: expand_bgr(vram, rgb, n, 3); break;
    case 32: expand_bgr(vram, rgb, n, 4); break;
    default: std::memset(rgb, 0, n * 3); break;  // formats no monitor here decodes
  }
}

int vga_rows(const VgaRegisters& v) {
  // Vertical display end, with its bits 8 and 9 from the overflow register.
  const int scan_lines =
      (v.crtc[0x12] | (v.crtc[0x07] & 0x02) << 7 | (v.crtc[0x07] & 0x40) << 3) + 1;
  int repeat = (v.crtc[0x09] & 0x1F) + 1;
  if (v.crtc[0x09] & 0x80) repeat *= 2;
  return scan_lines / repeat;
}

// The VGA modes: row r starts at CRTC address start + r x pitch; pixel x of
// it is plane x % 4 at address + x / 4, which the interleaved layout puts at
// vram[(address * 4 + x)], wrapping at the planes' 64 KiB.
void render_vga(const Machine& m, uint8_t* rgb, int rows) {
  const VgaRegisters& v = m.vga;
  const uint32_t start = uint32_t{v.crtc[0x0C]} << 8 | v.crtc[0x0D];
  const uint32_t pitch = uint32_t{v.crtc[0x13]} * 2;
  const uint8_t* vram = m.vram.get();
  for (int r = 0; r < rows; ++r) {
    const uint32_t at = ((start + static_cast<uint32_t>(r) * pitch) * 4) & (VGA_MEMORY_BYTES - 1);
    uint8_t* out = rgb + size_t{static_cast<uint32_t>(r)} * VGA_WIDTH * 3;
    if (at + VGA_WIDTH <= VGA_MEMORY_BYTES) {
      expand_indexed(vram + at, out, VGA_WIDTH, v.dac_rgb);
    } else {
      uint8_t row[VGA_WIDTH];
      for (uint32_t x = 0; x < VGA_WIDTH; ++x) row[x] = vram[(at + x) & (VGA_MEMORY_BYTES - 1)];
      expand_indexed(row, out, VGA_WIDTH, v.dac_rgb);
    }
  }
}

}  // namespace

ScanoutSize scanout_size() {
  const Machine& m = machine();
  switch (m.kind) {
    case CardKind::VBE: return {m.vbe_mode->width, m.vbe_mode->height};
    case CardKind::VGA: return {VGA_WIDTH, vga_rows(m.vga)};
    default: return {0, 0};
  }
}

ScanoutSize scanout_render(uint8_t* rgb, size_t capacity) {
  const ScanoutSize size = scanout_size();
  const size_t need = size_t{static_cast<uint32_t>(size.width)} * static_cast<uint32_t>(size.height) * 3;
  if (need == 0 || capacity < need) return size;
  const Machine& m = machine();
  if (m.kind == CardKind::VBE) render_vbe(m, rgb);
  else render_vga(m, rgb, size.height);
  return size;
}
