// The 320x200 frame toolkit: rotate-and-zoom, blends, plane lookups, blurs,
// shading, a 3D point rotator and small number routines for the output layer.
#pragma once

#include <array>
#include <cstdint>

// Sizes the routines work on: 8-bit buffers, true-colour frames (red,
// green, blue, ignored byte) and textures.
inline constexpr uint32_t TOOLKIT_WIDTH = 320;
inline constexpr uint32_t TOOLKIT_HEIGHT = 200;
inline constexpr uint32_t TOOLKIT_PIXELS = TOOLKIT_WIDTH * TOOLKIT_HEIGHT;  // 64000
inline constexpr uint32_t TOOLKIT_RGBX_BYTES = 4 * TOOLKIT_PIXELS;          // 256000
inline constexpr uint32_t TEXTURE_BYTES = 256 * 256;

// 256 x sin(2 pi k / 1024) truncated toward zero; entries 1024-1279 repeat
// 0-255, so the cosine of k is entry k + 256.
extern const std::array<int16_t, 1280> SineTable1280;
// 257 x sin(2 pi k / 256) truncated, pi taken as 3.14159; entries 256-319
// repeat 0-63, so the cosine of k is entry k + 64.
extern const int16_t SineTable256[320];

// roto_zoom's parameters. The angle counts 1024 steps a turn (low 10 bits),
// the scale and the origin are 8.8 fixed point (scale 256: one texel a
// pixel; origin: the texel shown at the centre).
extern int16_t roto_angle;
extern int16_t roto_scale;
extern int16_t roto_centre_x;
extern int16_t roto_centre_y;
extern int16_t roto_origin_u;
extern int16_t roto_origin_v;
extern int16_t roto_first_row;
extern int16_t roto_last_row;
// 0 (and anything but 1 or 2): rows first..last of 320 pixels, stride 320;
// 1: the same rows of 256 pixels, stride 256; 2: 128 rows of 128 pixels from
// row first, stride 256, the right half of each row left alone.
extern uint8_t roto_layout;
enum : uint8_t { ROTO_LAYOUT_320 = 0, ROTO_LAYOUT_256 = 1, ROTO_LAYOUT_128 = 2 };

// Maps the 256x256 texture, turned and scaled, onto dst. The rows drawn must
// lie inside dst (the caller sets them): up to row 199 in a 64000-byte buffer
// with layout 0.
void roto_zoom(const uint8_t* texture, uint8_t* dst);

// dst[i] = table[src[i] + 256 x dst[i]] over 64000 bytes (a BlendTable).
void blend_buffers(uint8_t* dst, const uint8_t* src, const uint8_t* table);

// True-colour pixel i from the texture planes at row a[i], column b[i]:
// planes holds red, green and blue planes of 65536 bytes one after another.
void map_planes_rgbx(const uint8_t* a, const uint8_t* b, const uint8_t* planes, uint8_t* dst);

// Averages of the neighbours (the pixel itself not counted), rounded down,
// over rows 1-198 and columns 1-318. blur8_rgbx: eight neighbours, bytes
// 0-2, byte 3 and the whole border of dst set to 0. blur8_channel0: eight
// neighbours, byte 0 only; blur_diagonal_channel0: the four diagonal ones,
// byte 0 only (the rest of dst untouched). blur4_bytes: an 8-bit buffer,
// left, right, above and below; border untouched. src and dst are distinct.
void blur8_rgbx(const uint8_t* src, uint8_t* dst);
void blur8_channel0(const uint8_t* src, uint8_t* dst);
void blur_diagonal_channel0(const uint8_t* src, uint8_t* dst);
void blur4_bytes(const uint8_t* src, uint8_t* dst);

void clear_64000(uint8_t* dst);

// Every channel of the true-colour frame in target_frame through ColourTable
// row level; the fourth byte cleared.
void shade_rgbx_flat(uint8_t level);

struct Point3D {
  int16_t x, y, z;
};
static_assert(sizeof(Point3D) == 6, "points are packed as three 16-bit coordinates");

// Rotation angles, 256 steps a turn, applied about x, then y, then z.
extern uint8_t rot_angle_x;
extern uint8_t rot_angle_y;
extern uint8_t rot_angle_z;
// Turns count points of src into dst (which may be src itself).
void rotate_points(const Point3D* src, Point3D* dst, uint32_t count);

// Linear congruential generator: seed x 22695477 + 1; the result is the
// new seed's high 16 bits mod n. n = 0 gives 0 (the seed still moves).
extern uint32_t random_seed;
uint16_t random_below(uint16_t n);

// floor(sqrt(v)), 0..255.
uint8_t isqrt16(uint16_t v);

// Sixteen steps of a 16-bit shift register (feedback 2Dh into the low byte).
extern uint16_t lfsr_state;
uint16_t lfsr16_next();
