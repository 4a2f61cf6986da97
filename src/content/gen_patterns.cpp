// The sprites and line patterns: the wandering alien, the shading spot
// (circle), the four line patterns, the concentric rings (circles), the
// 32-line raster and the figure pair int1 / int1_.
#include <algorithm>
#include <cmath>

#include "content/generators.h"
#include "content/rng.h"

static constexpr float kPi = 3.14159265358979f;

// alien: a one-eyed blob with feelers, drawn dark on white. Two of its
// three uses shade the picture with it, where white leaves the picture as it
// is and the creature darkens it like a shadow.
void gen_alien(const FontSet&, int, Plane& out) {
  const float cx = out.w * 0.5f, cy = out.h * 0.56f;
  for (int y = 0; y < out.h; ++y)
    for (int x = 0; x < out.w; ++x) {
      float dx = (x + 0.5f - cx) / 22.0f, dy = (y + 0.5f - cy) / 19.0f;
      float wob = 0.08f * std::sin(std::atan2(dy, dx) * 7.0f);
      float r = std::sqrt(dx * dx + dy * dy);
      float body = smoothstep(1.0f + wob, 0.9f + wob, r);
      // Lit from the upper left: the body is a shaded sphere.
      float shade = clampf(0.55f - 0.45f * (dx + dy) * 0.7f, 0.1f, 1.0f);
      float v = mixf(255.0f, 20.0f + 100.0f * shade * shade, body);
      plane_at(out, x, y) = v;
    }
  auto dark_disc = [&](float x0, float y0, float r, float val) {
    for (int y = 0; y < out.h; ++y)
      for (int x = 0; x < out.w; ++x) {
        float d = std::hypot(x + 0.5f - x0, y + 0.5f - y0);
        float c = clampf(r + 0.5f - d, 0.0f, 1.0f);
        plane_at(out, x, y) = mixf(plane_at(out, x, y), val, c);
      }
  };
  auto dark_line = [&](float ax, float ay, float bx, float by, float w) {
    for (int y = 0; y < out.h; ++y)
      for (int x = 0; x < out.w; ++x) {
        float c = clampf(w * 0.5f + 0.5f - segment_distance(x + 0.5f, y + 0.5f, ax, ay, bx, by), 0.0f, 1.0f);
        plane_at(out, x, y) = mixf(plane_at(out, x, y), 30.0f, c);
      }
  };
  // Feelers with knobs, and three little legs.
  dark_line(cx - 8, cy - 14, cx - 17, cy - 27, 2.5f);
  dark_line(cx + 8, cy - 14, cx + 17, cy - 27, 2.5f);
  dark_disc(cx - 17, cy - 27, 3.5f, 40.0f);
  dark_disc(cx + 17, cy - 27, 3.5f, 40.0f);
  for (int k = -1; k <= 1; ++k) dark_line(cx + k * 12.0f, cy + 14, cx + k * 16.0f, cy + 25, 3.0f);
  // The eye: white with a black pupil and a glint, and a grin.
  dark_disc(cx, cy - 3, 9.0f, 245.0f);
  dark_disc(cx + 2, cy - 2, 4.5f, 0.0f);
  dark_disc(cx + 3.5f, cy - 4, 1.5f, 255.0f);
  for (int i = -6; i <= 6; ++i) dark_disc(cx + i * 1.2f, cy + 9 + 0.12f * i * i, 1.0f, 0.0f);
}

// circle: the spotlight for the shading pass: bright (no darkening) in the
// middle, falling smoothly to black at the rim.
void gen_spot(const FontSet&, int, Plane& out) {
  const float cx = out.w * 0.5f, cy = out.h * 0.5f, r = std::min(out.w, out.h) * 0.5f - 1.0f;
  for (int y = 0; y < out.h; ++y)
    for (int x = 0; x < out.w; ++x) {
      float d = std::hypot(x + 0.5f - cx, (y + 0.5f - cy) * (out.w / static_cast<float>(out.h))) / r;
      float v = 1.0f - smoothstep(0.25f, 1.0f, d);
      plane_at(out, x, y) = 255.0f * v;
    }
  plane_grain(out, 2.0f, 401);
}

// lines1: a vertical strip of horizontal bars in a 400-row period, so its
// top and bottom join when it scrolls: thick and thin rules, a gradient
// bar and a zig-zag, all whole periods of 400.
void gen_lines_strip(const FontSet&, int, Plane& out) {
  for (int y = 0; y < out.h; ++y) {
    float t = y / 400.0f;  // one period
    for (int x = 0; x < out.w; ++x) {
      float v = 0.0f;
      int y8 = y % 25;
      if (y8 < 3)
        v = 220.0f;  // 16 rules
      else if (y8 == 12)
        v = 120.0f;  // thin rules between
      float zig = std::fabs(std::fmod(y * 4.0f / 25.0f + x / 8.0f, 2.0f) - 1.0f);
      if (y8 > 4 && y8 < 10 && std::fabs(zig - 0.5f) < 0.12f) v = 180.0f;
      float band = 0.5f + 0.5f * std::sin(t * 2.0f * kPi * 2.0f);
      v = std::max(v, 70.0f * band * band * (x % 2 == 0 ? 1.0f : 0.6f));
      plane_at(out, x, y) = v;
    }
  }
}

// lines2: horizontal lines of varying weight and brightness, each line
// broken into dashes that differ from line to line.
void gen_lines_horizontal(const FontSet&, int, Plane& out) {
  Rng r = rng_make(411);
  int y = 0;
  while (y < out.h) {
    int thick = 1 + rng_below(r, 3);
    float b = 90.0f + 165.0f * rng_unit(r);
    int dash = 8 + rng_below(r, 60), gap = rng_below(r, 3) == 0 ? 0 : 2 + rng_below(r, 12);
    int phase = rng_below(r, 64);
    for (int t = 0; t < thick && y + t < out.h; ++t)
      for (int x = 0; x < out.w; ++x) {
        bool on = ((x + phase) % (dash + gap)) < dash;
        float grad = 0.6f + 0.4f * std::sin(x / 90.0f + y * 0.3f);
        if (on) plane_at(out, x, y + t) = b * grad * (t == 0 ? 1.0f : 0.75f);
      }
    y += thick + 2 + rng_below(r, 7);
  }
}

// lines3: diagonal hatching in two directions whose spacings differ, so
// the crossings beat into a moire.
void gen_lines_diagonal(const FontSet&, int, Plane& out) {
  for (int y = 0; y < out.h; ++y)
    for (int x = 0; x < out.w; ++x) {
      float a = std::fabs(std::fmod(x + y * 0.9f, 11.0f) - 5.5f);
      float b = std::fabs(std::fmod(x * 0.85f - y + 1000.0f, 13.0f) - 6.5f);
      float la = smoothstep(1.6f, 0.4f, a), lb = smoothstep(1.4f, 0.4f, b);
      float env = 0.55f + 0.45f * std::sin(x / 70.0f) * std::cos(y / 55.0f);
      plane_at(out, x, y) = 200.0f * std::max(la, lb * 0.8f) * env + 25.0f * la * lb;
    }
}

// lines4: a shading source of soft horizontal bars: the bright rows leave
// the picture alone, the dark ones darken it into scan bands.
void gen_lines_shade(const FontSet&, int, Plane& out) {
  for (int y = 0; y < out.h; ++y) {
    float bar = 0.5f + 0.5f * std::cos(y * 2.0f * kPi / 10.0f);
    float slow = 0.5f + 0.5f * std::cos(y * 2.0f * kPi / 65.0f);
    for (int x = 0; x < out.w; ++x) {
      float ripple = 0.08f * std::sin(x / 23.0f + y * 0.2f);
      plane_at(out, x, y) = 255.0f * clampf(0.25f + 0.5f * bar + 0.25f * slow + ripple, 0.0f, 1.0f);
    }
  }
}

// circles: two sets of thin concentric rings that interfere, on black.
void gen_rings(const FontSet&, int, Plane& out) {
  const float ax = 520.0f, ay = 240.0f, bx = 820.0f, by = 200.0f;
  for (int y = 0; y < out.h; ++y)
    for (int x = 0; x < out.w; ++x) {
      float da = std::hypot(x - ax, y - ay), db = std::hypot(x - bx, y - by);
      float ra = std::fabs(std::fmod(da, 14.0f) - 7.0f), rb = std::fabs(std::fmod(db, 17.0f) - 8.5f);
      float ring_a = smoothstep(2.2f, 0.8f, 7.0f - ra);  // bright near the ring centre line
      float ring_b = smoothstep(2.0f, 0.6f, 8.5f - rb);
      float fall = 0.4f + 0.6f * std::exp(-da / 700.0f);
      plane_at(out, x, y) = (170.0f * ring_a + 110.0f * ring_b) * fall;
    }
}

// 32lines: bright lines every eight rows. Any 256 consecutive rows from the
// first eight offsets hold exactly 32 of them, which is how the closing
// scene scrolls the raster over the figure.
void gen_scan_lines(const FontSet&, int, Plane& out) {
  for (int y = 0; y < out.h; ++y) {
    int k = y % 8;
    float v = k == 0 ? 255.0f : 0.0f;
    for (int x = 0; x < out.w; ++x) plane_at(out, x, y) = v;
  }
}

// int1 / int1_: a mirror ball over a chequered floor under a graded sky,
// ray-traced; the variant moves the ball and turns the light round.
void gen_figure(const FontSet&, int variant, Plane& out) {
  const float bx = variant ? 0.35f : -0.2f, by = 0.0f, bz = variant ? 3.6f : 4.0f, br = 1.0f;
  const float lx = variant ? 0.6f : -0.6f, ly = 0.7f, lz = -0.4f;
  const float ln = std::sqrt(lx * lx + ly * ly + lz * lz);
  auto background = [&](float ox, float oy, float oz, float dx, float dy, float dz) {
    if (dy < -0.001f) {
      float t = (-1.0f - oy) / dy;
      float px = ox + dx * t, pz = oz + dz * t;
      int check = (static_cast<int>(std::floor(px)) + static_cast<int>(std::floor(pz))) & 1;
      // Ball shadow: darker where the floor point sees the ball towards the light.
      float sx = px - bx, sz = pz - bz;
      float shadow = std::hypot(sx + lx / ly * 1.0f, sz + lz / ly * 1.0f) < 0.9f ? 0.45f : 1.0f;
      float fog = std::exp(-t * 0.08f);
      return ((check ? 200.0f : 45.0f) * shadow) * fog + 90.0f * (1.0f - fog);
    }
    return 60.0f + 150.0f * std::pow(clampf(1.0f - dy, 0.0f, 1.0f), 3.0f) * (variant ? 0.6f : 1.0f);
  };
  for (int y = 0; y < out.h; ++y)
    for (int x = 0; x < out.w; ++x) {
      float dx = (x + 0.5f - out.w / 2.0f) / (out.w / 2.0f),
            dy = (out.h / 2.0f - y - 0.5f) / (out.h / 2.0f) + 0.1f;
      float dz = 1.4f, n = std::sqrt(dx * dx + dy * dy + dz * dz);
      dx /= n, dy /= n, dz /= n;
      // Ray from the eye at (0, 0.6, 0) against the ball.
      float ox = 0.0f, oy = 0.6f, oz = 0.0f;
      float cx = ox - bx, cy = oy - by, cz = oz - bz;
      float b = cx * dx + cy * dy + cz * dz, c = cx * cx + cy * cy + cz * cz - br * br;
      float disc = b * b - c;
      float v;
      if (disc > 0.0f && -b - std::sqrt(disc) > 0.0f) {
        float t = -b - std::sqrt(disc);
        float px = ox + dx * t, py = oy + dy * t, pz = oz + dz * t;
        float nx = (px - bx) / br, ny = (py - by) / br, nz = (pz - bz) / br;
        float dn = dx * nx + dy * ny + dz * nz;
        float rx = dx - 2 * dn * nx, ry = dy - 2 * dn * ny, rz = dz - 2 * dn * nz;
        float refl = background(px, py, pz, rx, ry, rz);
        float diff = std::max(0.0f, (nx * lx + ny * ly + nz * lz) / ln);
        float hx = lx / ln - dx, hy = ly / ln - dy, hz = lz / ln - dz,
              hn = std::sqrt(hx * hx + hy * hy + hz * hz);
        float spec = std::pow(std::max(0.0f, (nx * hx + ny * hy + nz * hz) / hn), 60.0f);
        v = 0.75f * refl + 50.0f * diff + 255.0f * spec;
      } else {
        v = background(ox, oy, oz, dx, dy, dz);
      }
      plane_at(out, x, y) = v;
    }
  plane_grain(out, 3.0f, 420 + variant);
}
