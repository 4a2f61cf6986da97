// The toolkit's arithmetic: the 3D point rotator over SineTable256, a random
// generator, an integer square root and a 16-bit shift-register sequence.
#include "display/toolkit.h"

uint8_t rot_angle_x = 0;
uint8_t rot_angle_y = 0;
uint8_t rot_angle_z = 0;
uint32_t random_seed = 0x024400EAu;
uint16_t lfsr_state = 0xD066;

namespace {

// A coordinate times a table entry, shifted right by 8 (arithmetically).
inline int32_t scaled(int32_t c, int32_t entry) { return (c * entry) >> 8; }

inline int16_t keep16(int32_t v) { return static_cast<int16_t>(v); }

}  // namespace

void rotate_points(const Point3D* src, Point3D* dst, uint32_t count) {
  const int32_t sx = SineTable256[rot_angle_x], cx = SineTable256[rot_angle_x + 64];
  const int32_t sy = SineTable256[rot_angle_y], cy = SineTable256[rot_angle_y + 64];
  const int32_t sz = SineTable256[rot_angle_z], cz = SineTable256[rot_angle_z + 64];
  for (uint32_t i = 0; i < count; ++i) {
    const int32_t x = src[i].x, y = src[i].y, z = src[i].z;
    const int16_t y1 = keep16(scaled(y, cx) - scaled(z, sx));
    const int16_t z1 = keep16(scaled(y, sx) + scaled(z, cx));
    const int16_t x2 = keep16(scaled(x, cy) + scaled(z1, sy));
    const int16_t z2 = keep16(scaled(z1, cy) - scaled(x, sy));
    const int16_t x3 = keep16(scaled(x2, cz) - scaled(y1, sz));
    const int16_t y3 = keep16(scaled(y1, cz) + scaled(x2, sz));
    dst[i] = {x3, y3, z2};
  }
}

uint16_t random_below(uint16_t n) {
  random_seed = random_seed * 0x015A4E35u + 1;
  // A range of 0 would divide by zero; it has no value to give but 0.
  if (n == 0) return 0;
  return static_cast<uint16_t>((random_seed >> 16) % n);
}

uint8_t isqrt16(uint16_t v) {
  // From the highest bit the root can have, keep each bit whose square
  // still fits under v.
  uint32_t root = 0;
  for (int bit = 7; bit >= 0; --bit) {
    const uint32_t trial = root | 1u << bit;
    if (trial * trial <= v) root = trial;
  }
  return static_cast<uint8_t>(root);
}

uint16_t lfsr16_next() {
  uint32_t s = lfsr_state;
  for (int i = 0; i < 16; ++i) {
    s <<= 1;
    if (s & 0x10000) s = (s & 0xFFFF) ^ 0x2D;
  }
  lfsr_state = static_cast<uint16_t>(s);
  return lfsr_state;
}
