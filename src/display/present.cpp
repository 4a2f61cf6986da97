// Frame presentation into the linear frame buffer: a straight copy for the
// show's 8-bit frames and three converting copies for the hi-colour modes.
#include "display/present.h"

#include <cstring>

#include "display/vbe.h"
#include "platform/pc/pc_memory.h"

namespace {

// The frame buffer range as host memory; null when it is not mapped there,
// and then nothing is written (the real machine would have faulted).
uint8_t* screen(uint32_t offset, uint32_t bytes) { return pc_linear_ptr(lfb_linear + offset, bytes); }

}  // namespace

void lfb_present(uint32_t offset, uint32_t byte_count, const uint8_t* src) {
  const uint32_t bytes = byte_count & ~3u;
  uint8_t* dst = screen(offset, bytes);
  if (dst) std::memcpy(dst, src, bytes);
}

void lfb_present_15(uint32_t offset, uint32_t pixel_count, const uint8_t* src) {
  const uint32_t n = pixel_count & ~1u;
  uint8_t* __restrict dst = screen(offset, n * 2);
  if (!dst) return;
  const uint8_t* __restrict in = src;
  for (uint32_t i = 0; i < n; ++i) {
    const uint32_t w = (in[4 * i] >> 3) << 10 | (in[4 * i + 1] >> 3) << 5 | in[4 * i + 2] >> 3;
    dst[2 * i] = static_cast<uint8_t>(w);
    dst[2 * i + 1] = static_cast<uint8_t>(w >> 8);
  }
}

void lfb_present_16(uint32_t offset, uint32_t pixel_count, const uint8_t* src) {
  const uint32_t n = pixel_count & ~1u;
  uint8_t* __restrict dst = screen(offset, n * 2);
  if (!dst) return;
  const uint8_t* __restrict in = src;
  for (uint32_t i = 0; i < n; ++i) {
    const uint32_t w = (in[4 * i] >> 3) << 11 | (in[4 * i + 1] >> 2) << 5 | in[4 * i + 2] >> 3;
    dst[2 * i] = static_cast<uint8_t>(w);
    dst[2 * i + 1] = static_cast<uint8_t>(w >> 8);
  }
}

void lfb_present_24(uint32_t offset, uint32_t pixel_count, const uint8_t* src) {
  const uint32_t n = pixel_count & ~7u;
  uint8_t* __restrict dst = screen(offset, n * 3);
  if (!dst) return;
  const uint8_t* __restrict in = src;
  for (uint32_t i = 0; i < n; ++i) {
    dst[3 * i] = in[4 * i + 2];
    dst[3 * i + 1] = in[4 * i + 1];
    dst[3 * i + 2] = in[4 * i];
  }
}
