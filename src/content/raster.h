// Working canvases and procedural building blocks for the picture generator:
// float planes, gradient noise, blurs, shapes and the final conversion to bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// A grey picture under construction, one float per pixel (0..255 is the
// useful range; values are clamped only when converted to bytes).
struct Plane {
  int w = 0;
  int h = 0;
  std::vector<float> v;
};

Plane plane_make(int w, int h, float fill = 0.0f);
inline float& plane_at(Plane& p, int x, int y) { return p.v[static_cast<size_t>(y) * p.w + x]; }
inline float plane_get(const Plane& p, int x, int y) { return p.v[static_cast<size_t>(y) * p.w + x]; }
// Clamped-edge read, for filters that look past the border.
float plane_get_clamped(const Plane& p, int x, int y);

// Rounds and clamps to 0..255.
std::vector<uint8_t> plane_to_bytes(const Plane& p);
// Linear stretch of the current minimum..maximum onto lo..hi.
void plane_normalize(Plane& p, float lo, float hi);
// Rank order onto 0..255 with an equal share of pixels per value (ties keep
// their index order), so a threshold rising at a steady pace sweeps an
// equal area per step: the shape the wipe masks want.
void plane_equalize(Plane& p);
// Separable box blur of the given radius, repeated passes times
// (three passes are close to a Gaussian). Edges clamp.
void plane_blur(Plane& p, int radius, int passes = 3);
// Adds amplitude x (uniform -1..1) grain.
void plane_grain(Plane& p, float amplitude, uint64_t seed);
// Applies an S-curve around mid with the given strength (0 = none).
void plane_contrast(Plane& p, float mid, float strength);

// Gradient noise in about -1..1 with a lattice of period px x py cells when
// those are positive (tileable), free otherwise.
float noise2(float x, float y, uint32_t seed, int px = 0, int py = 0);
// Fractal sum of octaves of noise2, each twice the frequency and gain times
// the amplitude of the one before; the periods double with the octaves.
float fbm2(float x, float y, int octaves, uint32_t seed, float gain = 0.5f, int px = 0, int py = 0);
// As fbm2 but summing 1 - |noise|: sharp ridges, for terrain and turbulence.
float ridged2(float x, float y, int octaves, uint32_t seed, int px = 0, int py = 0);

// Smooth step from edge0 to edge1.
float smoothstep(float edge0, float edge1, float x);
inline float clampf(float x, float lo, float hi) { return x < lo ? lo : (x > hi ? hi : x); }
inline float mixf(float a, float b, float t) { return a + (b - a) * t; }

// Distance from (px, py) to the segment (ax, ay)-(bx, by).
float segment_distance(float px, float py, float ax, float ay, float bx, float by);

// Combines value into the plane along an anti-aliased segment of the given
// width (in pixels): max for op 0, add for op 1.
void draw_segment(Plane& p, float ax, float ay, float bx, float by, float width, float value, int op = 0);
// Adds a soft glow: value x (1 - d/r)^2 inside radius r.
void add_glow(Plane& p, float cx, float cy, float r, float value);

// Grey-scale morphology on coverage planes (0..1): maximum / minimum over a
// disc of the given radius.
Plane plane_dilate(const Plane& p, int radius);
Plane plane_erode(const Plane& p, int radius);
// Distance (in pixels, up to limit) from every covered pixel (value >= 0.5)
// to the nearest uncovered one; 0 outside.
Plane plane_inner_distance(const Plane& p, int limit);
