// The noise pictures: the wavy turbulence texture (wavnoize), the streaky
// noise strip frames (junkn1..3) and the TV static frames (tvjunk1..5).
#include <cmath>

#include "content/generators.h"
#include "content/rng.h"

// wavnoize: domain-warped turbulence folded through a sine, so it reads as
// flowing bands of noise. It is added, xored, tiled and used as a shading
// source, so its mean sits below the middle and it spans the whole range.
void gen_wavnoize(const FontSet&, int, Plane& out) {
  for (int y = 0; y < out.h; ++y)
    for (int x = 0; x < out.w; ++x) {
      float fx = x / 160.0f, fy = y / 110.0f;
      float wx = fbm2(fx + 1.7f, fy + 9.2f, 4, 71);
      float wy = fbm2(fx + 8.3f, fy + 2.8f, 4, 72);
      float n = fbm2(fx + 1.8f * wx, fy + 1.8f * wy, 6, 73);
      float waves = std::sin(y * 0.055f + x * 0.012f + 7.0f * n);
      float turb = std::fabs(fbm2(x / 23.0f, y / 17.0f, 3, 74));
      float v = 0.5f + 0.5f * waves;
      plane_at(out, x, y) = 255.0f * (0.75f * v * v + 0.35f * turb) - 15.0f;
    }
  plane_grain(out, 14.0f, 75);
  plane_blur(out, 1, 1);
  plane_normalize(out, 0.0f, 1.0f);
  // A gamma past 1 keeps the crests bright but the body dark, so adding the
  // texture over a picture does not wash it out.
  for (float& f : out.v) f = 255.0f * f * std::sqrt(f);
}

// junkn: mostly black with sparse bright horizontal streaks and a few rows
// of tearing, as when a picture loses sync; each frame draws its own set.
void gen_junk_strip(const FontSet&, int frame, Plane& out) {
  Rng r = rng_make(80 + frame, 3);
  for (int i = 0; i < 260; ++i) {
    int y = rng_below(r, out.h);
    float x0 = rng_range(r, -100.0f, static_cast<float>(out.w));
    float len = 10.0f + 380.0f * std::pow(rng_unit(r), 2.5f);
    float b = 90.0f + 165.0f * rng_unit(r);
    int thick = rng_below(r, 6) == 0 ? 2 : 1;
    uint32_t seed = rng_next(r);
    for (int t = 0; t < thick; ++t) {
      int yy = y + t;
      if (yy >= out.h) break;
      for (int x = static_cast<int>(std::max(0.0f, x0)); x < out.w && x < x0 + len; ++x) {
        float along = (x - x0) / len;
        float env = std::sin(along * 3.14159f);
        float flick = 0.55f + 0.45f * noise2(x / 6.0f, yy * 0.7f, seed);
        float& d = plane_at(out, x, yy);
        d = std::max(d, b * std::sqrt(env) * flick);
      }
    }
  }
  // Two torn bands of fine grain per frame.
  for (int band = 0; band < 2; ++band) {
    int y0 = rng_below(r, out.h - 12);
    int hgt = 3 + rng_below(r, 8);
    for (int y = y0; y < y0 + hgt; ++y)
      for (int x = 0; x < out.w; ++x)
        if ((rng_next(r) & 7u) == 0)
          plane_at(out, x, y) = std::max(plane_at(out, x, y), 60.0f + 150.0f * rng_unit(r));
  }
  // Scattered sparks.
  for (int i = 0; i < 600; ++i)
    plane_at(out, rng_below(r, out.w), rng_below(r, out.h)) = 120.0f + 135.0f * rng_unit(r);
}

// tvjunk: analogue static: per-pixel noise smeared along the scan line, fine
// scan lines, and a bright and a dark bar that roll down from frame to frame.
void gen_tv_static(const FontSet&, int frame, Plane& out) {
  Rng r = rng_make(90 + frame, 5);
  for (int y = 0; y < out.h; ++y) {
    float prev = rng_unit(r);
    float line_gain = 0.85f + 0.3f * rng_unit(r);
    for (int x = 0; x < out.w; ++x) {
      float n = rng_unit(r);
      prev = 0.55f * n + 0.45f * prev;
      plane_at(out, x, y) = prev * line_gain;
    }
  }
  const float roll = frame * 83.0f;
  for (int y = 0; y < out.h; ++y) {
    float phase = std::fmod(y + roll, 400.0f) / 400.0f;
    float bright = std::exp(-std::pow((phase - 0.3f) / 0.06f, 2.0f));
    float dark = std::exp(-std::pow((phase - 0.75f) / 0.1f, 2.0f));
    float scan = (y & 1) ? 0.82f : 1.0f;
    for (int x = 0; x < out.w; ++x) {
      float& d = plane_at(out, x, y);
      float v = d * d;  // mostly dark speckle with bright snow
      v = v * 230.0f * scan + 45.0f;
      v = v * (1.0f - 0.55f * dark) + 110.0f * bright;
      d = v;
    }
  }
  // A few torn lines where the picture loses sync.
  for (int i = 0; i < 6; ++i) {
    int y = rng_below(r, out.h);
    for (int x = 0; x < out.w; ++x) plane_at(out, x, y) = 200.0f + 55.0f * rng_unit(r);
  }
}
