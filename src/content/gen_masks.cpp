// The data pictures: the wave table (mapper.jpg), the scene wipe mask
// (mixer.jpg) and the fade mask (fade.tga). They are read as numbers, not
// looked at, so their shapes follow how the show indexes them.
#include <cmath>

#include "content/generators.h"

static constexpr float kPi = 3.14159265358979f;

// mapper: read row-major as 65536 bytes, each the next step of a smooth
// wander: a sum of sines of unrelated periods over the flat index, filling
// 0..255 without touching the ends hard.
void gen_wave_table(const FontSet&, int, Plane& out) {
  const int n = out.w * out.h;
  for (int i = 0; i < n; ++i) {
    float t = static_cast<float>(i);
    float v = 0.42f * std::sin(t * 2.0f * kPi / 373.0f) + 0.30f * std::sin(t * 2.0f * kPi / 1187.0f + 1.3f) +
              0.18f * std::sin(t * 2.0f * kPi / 131.0f + 0.4f) +
              0.10f * std::sin(t * 2.0f * kPi / 4093.0f + 2.1f);
    out.v[i] = 127.5f + 127.0f * v;
  }
}

// mixer: rows 0..399 are one wipe (a starburst of noisy rays round the
// centre), rows 400..799 mirror it, so the every-other-row reading of the
// slow scenes shows two bursts. Both halves are equalised, so the threshold
// sweeps an even area per step. The first 895 values are a band sweep
// instead: four ramps across the screen, so the repeating sweep runs as
// four bands.
void gen_mix_mask(const FontSet&, int, Plane& out) {
  Plane half = plane_make(out.w, out.h / 2);
  for (int y = 0; y < half.h; ++y)
    for (int x = 0; x < half.w; ++x) {
      float dx = (x - 320.0f) / 320.0f, dy = (y - 200.0f) / 200.0f;
      float r = std::sqrt(dx * dx + dy * dy);
      float a = std::atan2(dy, dx);
      float rays = 0.18f * std::sin(a * 9.0f + r * 4.0f) + 0.08f * std::sin(a * 23.0f - r * 7.0f);
      float noise = 0.22f * fbm2(x / 45.0f, y / 45.0f, 4, 501);
      plane_at(half, x, y) = r + rays + noise;
    }
  plane_equalize(half);
  for (int y = 0; y < half.h; ++y)
    for (int x = 0; x < out.w; ++x) {
      float v = plane_get(half, x, y);
      plane_at(out, x, y) = v;
      plane_at(out, x, out.h - 1 - y) = v;
    }
  for (int i = 0; i < 895; ++i) {
    float ramp = std::fmod(i / 160.0f, 1.0f);
    out.v[i] = 255.0f * ramp;
  }
}

// fade: the opening and closing wipe: a diamond opening from the centre
// with a ragged noisy edge; equalised onto 0..255 so the fade moves at an
// even pace, with a single pixel reaching 255.
void gen_fade_mask(const FontSet&, int, Plane& out) {
  for (int y = 0; y < out.h; ++y)
    for (int x = 0; x < out.w; ++x) {
      float dx = std::fabs(x + 0.5f - 320.0f) / 320.0f, dy = std::fabs(y + 0.5f - 200.0f) / 200.0f;
      float diamond = dx + dy;
      float round = std::sqrt(dx * dx + dy * dy);
      float edge = 0.16f * fbm2(x / 28.0f, y / 28.0f, 5, 601);
      plane_at(out, x, y) = 0.6f * diamond + 0.4f * round + edge;
    }
  plane_equalize(out);
}

// The ColourTable: row 128 is the identity; rows below scale towards black
// (row 0 all 0), rows above blend towards white (row 255 all 255).
void content_fill_colour_table(unsigned char* table) {
  for (int level = 0; level < 256; ++level)
    for (int value = 0; value < 256; ++value) {
      int v;
      if (level <= 128)
        v = (value * level + 64) / 128;
      else
        v = value + ((255 - value) * (level - 128) + 63) / 127;
      table[level * 256 + value] = static_cast<unsigned char>(v > 255 ? 255 : v);
    }
}
