// The wobbling xor strips, the splitter of three-byte pixels into planes and
// the two shading passes over a 320x200 true-colour frame.
#include <cstdlib>

#include "assets/catalogue.h"
#include "effects/blit.h"
#include "effects/further.h"
#include "show/show.h"

namespace {

inline constexpr uint32_t RGBX_PIXELS = 64000;  // 320 x 200
// The tinted pass reads green and blue this many ColourTable rows darker.
inline constexpr uint32_t TINT_ROWS = 24;

// Time offsets wrap as 32-bit arithmetic did, rather than overflow.
inline int32_t later(int32_t a, uint32_t by) { return static_cast<int32_t>(static_cast<uint32_t>(a) + by); }

int32_t wave_at(int32_t a, uint32_t by, int32_t p, int32_t m) { return wave_lookup(later(a, by), p, m); }

// Each channel through its own ColourTable row; the fourth byte cleared.
void shade_rows(const uint8_t* __restrict levels, const uint8_t* __restrict level_map, uint32_t tint) {
  uint8_t* __restrict px = target_frame;
  const uint8_t* __restrict table = colour_table;
  for (uint32_t i = 0; i < RGBX_PIXELS; ++i) {
    const uint32_t red_row = uint32_t{level_map[levels[i]]} << 8;
    const uint32_t row = ((level_map[levels[i]] - tint) & 0xFF) << 8;
    px[4 * i] = table[red_row | px[4 * i]];
    px[4 * i + 1] = table[row | px[4 * i + 1]];
    px[4 * i + 2] = table[row | px[4 * i + 2]];
    px[4 * i + 3] = 0;
  }
}

}  // namespace

void lines_wobble(int32_t a) {
  // The third strip's picture is not in the catalogue as such; lines2, the
  // widest of the four, stands in. It does not cover every rectangle the
  // strip can ask for: source rows reach 100 + 255 + 255 = 610, past the
  // 410 rows of the default lines2, and the blitter clips the rest away.
  const BlitRow rows[] = {
      {&img_lines3, BLIT_XOR, wave_at(a, 1, 50, 640), wave_at(a, 2, 50, 400), wave_at(a, 3, 50, 640),
       wave_at(a, 4, 50, 400), 100 + wave_at(a, 5, 30, 640), 100 + wave_at(a, 5, 50, 400)},
      {&img_lines4, BLIT_XOR, wave_at(a, 10, 50, 640), wave_at(a, 2000, 30, 400), wave_at(a, 300, 50, 640),
       wave_at(a, 400, 30, 400), 100 + wave_at(a, 50, 30, 640), 100 + wave_at(a, 50, 50, 400)},
      {&img_lines2, BLIT_XOR, wave_at(a, 1, 50, 640), wave_at(a, 200, 50, 400), wave_at(a, 30, 50, 640),
       wave_at(a, 4, 30, 400), 100 + wave_at(a, 50, 30, 640), 100 + wave_at(a, 50, 30, 400)},
  };
  blit_rows(rows);
}

void split_rgb_planes(uint8_t* src, uint8_t* dst) {
  const uint8_t* __restrict in = src;
  uint8_t* __restrict red = dst;
  uint8_t* __restrict green = dst + RGB_PLANE_BYTES;
  uint8_t* __restrict blue = dst + 2 * RGB_PLANE_BYTES;
  for (uint32_t j = 0; j < RGB_PLANE_BYTES; ++j) {
    red[j] = in[3 * j];
    green[j] = in[3 * j + 1];
    blue[j] = in[3 * j + 2];
  }
  std::free(src);
}

void shade_rgbx(const uint8_t* levels, const uint8_t* level_map) { shade_rows(levels, level_map, 0); }

void shade_rgbx_tinted(const uint8_t* levels, const uint8_t* level_map) {
  shade_rows(levels, level_map, TINT_ROWS);
}
