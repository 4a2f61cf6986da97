// Texture work of the toolkit: the rotate-and-zoom renderer, the blend of
// two 8-bit buffers and the lookup of true colour from two coordinate planes.
#include <cstring>

#include "display/toolkit.h"

int16_t roto_angle = 0;
int16_t roto_scale = 128;
int16_t roto_centre_x = 160;
int16_t roto_centre_y = 100;
int16_t roto_origin_u = static_cast<int16_t>(0x8000);  // texel 128.0
int16_t roto_origin_v = static_cast<int16_t>(0x8000);
int16_t roto_first_row = 0;
int16_t roto_last_row = 0;
uint8_t roto_layout = ROTO_LAYOUT_320;

namespace {

// A product of the scale and a sine entry over 256, rounded down, in 16 bits.
inline uint16_t step(int32_t product) { return static_cast<uint16_t>(product >> 8); }

// One row: the texel under (u, v) for each pixel, four pixels a store. The
// texture repeats every 256 texels: row = high byte of v, column = high byte of u.
void roto_row(const uint8_t* __restrict texture, uint8_t* __restrict out, uint32_t width, uint16_t u,
              uint16_t v, uint16_t du, uint16_t dv) {
  for (uint32_t x = 0; x < width; x += 4) {
    uint8_t quad[4];
    for (int k = 0; k < 4; ++k) {
      quad[k] = texture[(v & 0xFF00) | u >> 8];
      u = static_cast<uint16_t>(u + du);
      v = static_cast<uint16_t>(v + dv);
    }
    std::memcpy(out + x, quad, 4);
  }
}

}  // namespace

void roto_zoom(const uint8_t* texture, uint8_t* dst) {
  const int32_t a = roto_angle & 1023, s = roto_scale;
  const int32_t sin_a = SineTable1280[a], cos_a = SineTable1280[a + 256];
  const uint16_t du = step(s * cos_a), dv = step(-s * sin_a);
  const uint16_t ru = step(s * sin_a), rv = step(s * cos_a);

  uint32_t width = TOOLKIT_WIDTH, stride = TOOLKIT_WIDTH;
  int32_t rows = roto_last_row - roto_first_row + 1;
  if (roto_layout == ROTO_LAYOUT_256) {
    width = stride = 256;
  } else if (roto_layout == ROTO_LAYOUT_128) {
    width = 128;
    stride = 256;
    rows = 128;
  }

  // The first row's start, stepped back from the origin at the centre; only
  // the low 16 bits count, so unsigned products wrap as the 16-bit ones did.
  const auto cx = static_cast<uint32_t>(roto_centre_x);
  const auto dy = static_cast<uint32_t>(roto_centre_y - roto_first_row);
  uint16_t u = static_cast<uint16_t>(static_cast<uint32_t>(roto_origin_u) - du * cx - ru * dy);
  uint16_t v = static_cast<uint16_t>(static_cast<uint32_t>(roto_origin_v) - dv * cx - rv * dy);
  uint8_t* out = dst + static_cast<int32_t>(stride) * roto_first_row;
  for (int32_t r = 0; r < rows; ++r, out += stride) {
    roto_row(texture, out, width, u, v, du, dv);
    u = static_cast<uint16_t>(u + ru);
    v = static_cast<uint16_t>(v + rv);
  }
}

void blend_buffers(uint8_t* dst, const uint8_t* src, const uint8_t* table) {
  uint8_t* __restrict d = dst;
  const uint8_t* __restrict s = src;
  const uint8_t* __restrict t = table;
  for (uint32_t i = 0; i < TOOLKIT_PIXELS; ++i) d[i] = t[s[i] | d[i] << 8];
}

void map_planes_rgbx(const uint8_t* a, const uint8_t* b, const uint8_t* planes, uint8_t* dst) {
  const uint8_t* __restrict row = a;
  const uint8_t* __restrict column = b;
  const uint8_t* __restrict red = planes;
  const uint8_t* __restrict green = planes + TEXTURE_BYTES;
  const uint8_t* __restrict blue = planes + 2 * TEXTURE_BYTES;
  uint8_t* __restrict out = dst;
  for (uint32_t i = 0; i < TOOLKIT_PIXELS; ++i) {
    const uint32_t index = uint32_t{row[i]} << 8 | column[i];
    out[4 * i] = red[index];
    out[4 * i + 1] = green[index];
    out[4 * i + 2] = blue[index];
    out[4 * i + 3] = 0;
  }
}
