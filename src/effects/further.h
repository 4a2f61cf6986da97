// Further image routines kept beside the scenes' effects: two angle
// functions, wobbling xor strips, a plane splitter and true-colour shading.
#pragma once

#include <cstdint>

#include "effects/sine_table.h"

// Direction of the vector from (x1, y1) to (x2, y2) in 512ths of a turn
// (0..511), y growing downwards on screen. Two equal points give 0.
int32_t point_angle(int32_t x1, int32_t y1, int32_t x2, int32_t y2);

// The first even SineTable index i (0..1022) for which the distance between
// the points times SineTable[i] / 256 (truncated) equals x2 - x1; 0 when no
// even index gives it exactly. The sign of y2 - y1 plays no part.
int32_t sine_angle_search(int32_t x1, int32_t y1, int32_t x2, int32_t y2);

// Three xor strips through target_frame from lines3, lines4 and lines2,
// every coordinate following the wave table at time a (a >= 0).
void lines_wobble(int32_t a);

// The 65536 three-byte pixels of src become three planes of 65536 bytes in
// dst (plane p holds byte p of every pixel). src is freed afterwards, so it
// must come from malloc (alloc_zeroed does).
inline constexpr uint32_t RGB_PLANE_BYTES = 65536;
void split_rgb_planes(uint8_t* src, uint8_t* dst);

// Shade the 320x200 true-colour frame in target_frame in place: pixel i uses
// the ColourTable row level_map[levels[i]] for red, green and blue (the
// tinted pass takes green and blue 24 rows lower, wrapping) and clears the
// fourth byte. levels holds 64000 bytes, level_map 256.
void shade_rgbx(const uint8_t* levels, const uint8_t* level_map);
void shade_rgbx_tinted(const uint8_t* levels, const uint8_t* level_map);
