// The toolkit's per-pixel passes: neighbour-average blurs of true-colour
// frames and 8-bit buffers, clearing, and a flat ColourTable shade.
#include <cstddef>
#include <cstring>

#include "assets/catalogue.h"
#include "display/toolkit.h"
#include "show/show.h"

namespace {

inline constexpr uint32_t ROW = 4 * TOOLKIT_WIDTH;    // bytes per true-colour row
inline constexpr uint32_t INNER = TOOLKIT_WIDTH - 2;  // columns 1..318
// Signed distances to the neighbours of a true-colour pixel.
inline constexpr ptrdiff_t UP = -static_cast<ptrdiff_t>(ROW);
inline constexpr ptrdiff_t DOWN = ROW;

// Byte 0 of the inner pixels of one row; sum picks the neighbours of a pixel.
template <typename Sum>
void channel0_rows(const uint8_t* src, uint8_t* dst, Sum sum) {
  for (uint32_t y = 1; y < TOOLKIT_HEIGHT - 1; ++y) {
    const uint8_t* __restrict s = src + y * ROW + 4;
    uint8_t* __restrict d = dst + y * ROW + 4;
    for (uint32_t x = 0; x < INNER; ++x) d[4 * x] = sum(s + 4 * x);
  }
}

}  // namespace

void blur8_rgbx(const uint8_t* src, uint8_t* dst) {
  for (uint32_t y = 1; y < TOOLKIT_HEIGHT - 1; ++y) {
    const uint8_t* __restrict up = src + (y - 1) * ROW;
    const uint8_t* __restrict mid = src + y * ROW;
    const uint8_t* __restrict down = src + (y + 1) * ROW;
    uint8_t* __restrict d = dst + y * ROW;
    // All four bytes of each inner pixel at once; the fourth is masked away.
    for (uint32_t j = 4; j < ROW - 4; ++j) {
      const uint32_t sum =
          up[j - 4] + up[j] + up[j + 4] + mid[j - 4] + mid[j + 4] + down[j - 4] + down[j] + down[j + 4];
      const uint32_t keep = (j & 3) == 3 ? 0 : 0xFF;
      d[j] = static_cast<uint8_t>((sum >> 3) & keep);
    }
    std::memset(d, 0, 4);
    std::memset(d + ROW - 4, 0, 4);
  }
  std::memset(dst, 0, ROW);
  std::memset(dst + (TOOLKIT_HEIGHT - 1) * ROW, 0, ROW);
}

void blur8_channel0(const uint8_t* src, uint8_t* dst) {
  channel0_rows(src, dst, [](const uint8_t* p) {
    return static_cast<uint8_t>(
        (p[UP - 4] + p[UP] + p[UP + 4] + p[-4] + p[4] + p[DOWN - 4] + p[DOWN] + p[DOWN + 4]) >> 3);
  });
}

void blur_diagonal_channel0(const uint8_t* src, uint8_t* dst) {
  channel0_rows(src, dst, [](const uint8_t* p) {
    return static_cast<uint8_t>((p[UP - 4] + p[UP + 4] + p[DOWN - 4] + p[DOWN + 4]) >> 2);
  });
}

void blur4_bytes(const uint8_t* src, uint8_t* dst) {
  for (uint32_t y = 1; y < TOOLKIT_HEIGHT - 1; ++y) {
    const uint8_t* __restrict up = src + (y - 1) * TOOLKIT_WIDTH;
    const uint8_t* __restrict mid = src + y * TOOLKIT_WIDTH;
    const uint8_t* __restrict down = src + (y + 1) * TOOLKIT_WIDTH;
    uint8_t* __restrict d = dst + y * TOOLKIT_WIDTH;
    for (uint32_t x = 1; x < TOOLKIT_WIDTH - 1; ++x)
      d[x] = static_cast<uint8_t>((mid[x - 1] + mid[x + 1] + up[x] + down[x]) >> 2);
  }
}

void clear_64000(uint8_t* dst) { std::memset(dst, 0, TOOLKIT_PIXELS); }

void shade_rgbx_flat(uint8_t level) {
  const uint8_t* __restrict row = colour_table + 256 * uint32_t{level};
  uint8_t* __restrict px = target_frame;
  for (uint32_t i = 0; i < TOOLKIT_PIXELS; ++i) {
    px[4 * i] = row[px[4 * i]];
    px[4 * i + 1] = row[px[4 * i + 1]];
    px[4 * i + 2] = row[px[4 * i + 2]];
    px[4 * i + 3] = 0;
  }
}
