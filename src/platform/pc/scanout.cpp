// Scan-out of the emulated card: turns video memory and the DAC into the RGB
// picture of the current mode, one straight loop per pixel format.
#include "platform/pc/scanout.h"

#include <array>
#include <cstring>

#include "platform/pc/card_state.h"

// The AVX-512 VBMI scan-out is compiled wherever the compiler targets
// x86-64, and used when the processor running it has the instructions.
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define KV_SCANOUT_VBMI 1
#include <immintrin.h>
#else
#define KV_SCANOUT_VBMI 0
#endif

namespace {

inline constexpr int VGA_WIDTH = 320;

// Packed 8-bit pixels through the DAC, eight at a time from one 8-byte load;
// each pixel is stored as 4 bytes whose last byte the next pixel overwrites,
// so the block loop stops while a pixel is still left for the exact tail.
void expand_indexed_scalar(const uint8_t* __restrict src, uint8_t* __restrict dst, size_t n,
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

#if KV_SCANOUT_VBMI

// With AVX-512 VBMI a byte permute looks up 64 pixels at once in a
// 128-byte table, so each colour channel's 256 entries are two permutes and
// a select on the index's top bit, and two more permutes per 64 output
// bytes interleave the channels into RGB. No per-pixel load is left, and
// the scan-out runs at the speed of writing its output.
constexpr int VBMI_PIXELS = 64;

// For output block c (bytes 64c .. 64c+63 of the 192 that 64 pixels make),
// byte k is channel (64c + k) % 3 of pixel (64c + k) / 3.
struct InterleaveBlock {
  uint8_t red_green[VBMI_PIXELS];  // pixel, or 64 + pixel for green (two-table permute)
  uint8_t blue[VBMI_PIXELS];       // pixel, for the blue bytes
  uint64_t blue_bytes;             // which bytes are blue
};

constexpr std::array<InterleaveBlock, 3> interleave_blocks() {
  std::array<InterleaveBlock, 3> blocks{};
  for (int c = 0; c < 3; ++c)
    for (int k = 0; k < VBMI_PIXELS; ++k) {
      const int at = VBMI_PIXELS * c + k;
      const uint8_t pixel = static_cast<uint8_t>(at / 3);
      const int channel = at % 3;
      blocks[c].red_green[k] = static_cast<uint8_t>(channel == 1 ? VBMI_PIXELS + pixel : pixel);
      blocks[c].blue[k] = pixel;
      if (channel == 2) blocks[c].blue_bytes |= uint64_t{1} << k;
    }
  return blocks;
}
constexpr std::array<InterleaveBlock, 3> INTERLEAVE = interleave_blocks();

// One channel of 64 pixels: t holds the channel's 256 entries as four
// 64-byte quarters; upper marks the indices of 128 and above.
__attribute__((target("avx512f,avx512bw,avx512vbmi"))) inline __m512i look_up(const __m512i* t, __m512i index,
                                                                              __mmask64 upper) {
  const __m512i below = _mm512_permutex2var_epi8(t[0], index, t[1]);
  const __m512i above = _mm512_permutex2var_epi8(t[2], index, t[3]);
  return _mm512_mask_blend_epi8(upper, below, above);
}

// Expands the whole blocks of 64 pixels and returns how many pixels that was.
__attribute__((target("avx512f,avx512bw,avx512vbmi"))) size_t expand_indexed_vbmi(
    const uint8_t* __restrict src, uint8_t* __restrict dst, size_t n, const uint32_t* __restrict dac) {
  alignas(64) uint8_t channels[3][256];
  for (int i = 0; i < 256; ++i) {
    channels[0][i] = static_cast<uint8_t>(dac[i]);
    channels[1][i] = static_cast<uint8_t>(dac[i] >> 8);
    channels[2][i] = static_cast<uint8_t>(dac[i] >> 16);
  }
  __m512i table[3][4];
  for (int c = 0; c < 3; ++c)
    for (int q = 0; q < 4; ++q) table[c][q] = _mm512_load_si512(channels[c] + 64 * q);
  __m512i red_green[3], blue[3];
  for (int b = 0; b < 3; ++b) {
    red_green[b] = _mm512_loadu_si512(INTERLEAVE[b].red_green);
    blue[b] = _mm512_loadu_si512(INTERLEAVE[b].blue);
  }
  size_t i = 0;
  for (; i + VBMI_PIXELS <= n; i += VBMI_PIXELS, dst += 3 * VBMI_PIXELS) {
    const __m512i index = _mm512_loadu_si512(src + i);
    const __mmask64 upper = _mm512_movepi8_mask(index);
    const __m512i r = look_up(table[0], index, upper);
    const __m512i g = look_up(table[1], index, upper);
    const __m512i bl = look_up(table[2], index, upper);
    for (int b = 0; b < 3; ++b) {
      const __m512i rg = _mm512_permutex2var_epi8(r, red_green[b], g);
      // The blue bytes are permuted in over the red and green ones.
      const __m512i out = _mm512_mask_permutexvar_epi8(rg, INTERLEAVE[b].blue_bytes, blue[b], bl);
      _mm512_storeu_si512(dst + VBMI_PIXELS * b, out);
    }
  }
  return i;
}

bool cpu_has_vbmi() {
  static const bool has = __builtin_cpu_supports("avx512vbmi") && __builtin_cpu_supports("avx512bw");
  return has;
}

#endif

void expand_indexed(const uint8_t* __restrict src, uint8_t* __restrict dst, size_t n,
                    const uint32_t* __restrict dac) {
#if KV_SCANOUT_VBMI
  if (cpu_has_vbmi()) {
    const size_t done = expand_indexed_vbmi(src, dst, n, dac);
    src += done;
    dst += 3 * done;
    n -= done;
  }
#endif
  expand_indexed_scalar(src, dst, n, dac);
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
    case 8:
      expand_indexed(vram, rgb, n, m.vga.dac_rgb);
      break;
    case 15:
      expand_15(vram, rgb, n);
      break;
    case 16:
      expand_16(vram, rgb, n);
      break;
    case 24:
      expand_bgr(vram, rgb, n, 3);
      break;
    case 32:
      expand_bgr(vram, rgb, n, 4);
      break;
    default:
      std::memset(rgb, 0, n * 3);
      break;  // formats no monitor here decodes
  }
}

int vga_rows(const VgaRegisters& v) {
  // Vertical display end, with its bits 8 and 9 from the overflow register.
  const int scan_lines = (v.crtc[0x12] | (v.crtc[0x07] & 0x02) << 7 | (v.crtc[0x07] & 0x40) << 3) + 1;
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
    case CardKind::VBE:
      return {m.vbe_mode->width, m.vbe_mode->height};
    case CardKind::VGA:
      return {VGA_WIDTH, vga_rows(m.vga)};
    default:
      return {0, 0};
  }
}

ScanoutSize scanout_render(uint8_t* rgb, size_t capacity) {
  const ScanoutSize size = scanout_size();
  const size_t need = size_t{static_cast<uint32_t>(size.width)} * static_cast<uint32_t>(size.height) * 3;
  if (need == 0 || capacity < need) return size;
  const Machine& m = machine();
  if (m.kind == CardKind::VBE)
    render_vbe(m, rgb);
  else
    render_vga(m, rgb, size.height);
  return size;
}
