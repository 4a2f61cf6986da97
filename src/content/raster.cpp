// Working canvases and procedural building blocks for the picture generator.
// Everything is plain float arithmetic in a fixed order, so results repeat.
#include "content/raster.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <utility>

#include "content/rng.h"

Plane plane_make(int w, int h, float fill) {
  Plane p;
  p.w = w;
  p.h = h;
  p.v.assign(static_cast<size_t>(w) * h, fill);
  return p;
}

float plane_get_clamped(const Plane& p, int x, int y) {
  x = x < 0 ? 0 : (x >= p.w ? p.w - 1 : x);
  y = y < 0 ? 0 : (y >= p.h ? p.h - 1 : y);
  return plane_get(p, x, y);
}

std::vector<uint8_t> plane_to_bytes(const Plane& p) {
  std::vector<uint8_t> out(p.v.size());
  for (size_t i = 0; i < p.v.size(); ++i) {
    float f = p.v[i] + 0.5f;
    out[i] = static_cast<uint8_t>(f <= 0.0f ? 0 : (f >= 255.0f ? 255 : static_cast<int>(f)));
  }
  return out;
}

void plane_normalize(Plane& p, float lo, float hi) {
  if (p.v.empty()) return;
  auto [mn, mx] = std::minmax_element(p.v.begin(), p.v.end());
  float a = *mn;
  float range = *mx - a;
  float scale = range > 0.0f ? (hi - lo) / range : 0.0f;
  for (float& f : p.v) f = lo + (f - a) * scale;
}

void plane_equalize(Plane& p) {
  size_t n = p.v.size();
  if (n < 2) return;
  std::vector<uint32_t> order(n);
  std::iota(order.begin(), order.end(), 0u);
  std::sort(order.begin(), order.end(),
            [&](uint32_t a, uint32_t b) { return p.v[a] < p.v[b] || (p.v[a] == p.v[b] && a < b); });
  // Only the very last pixel reaches 255; every other value gets an equal share.
  for (size_t rank = 0; rank < n; ++rank) {
    const size_t level = rank * 255 / (n - 1);  // whole levels, rounded down
    p.v[order[rank]] = static_cast<float>(level);
  }
}

static void blur_line(float* data, int n, int stride, int radius, std::vector<float>& tmp) {
  tmp.resize(n);
  for (int i = 0; i < n; ++i) tmp[i] = data[static_cast<size_t>(i) * stride];
  float window = 0.0f;
  for (int k = -radius; k <= radius; ++k) window += tmp[std::clamp(k, 0, n - 1)];
  float inv = 1.0f / static_cast<float>(2 * radius + 1);
  for (int i = 0; i < n; ++i) {
    data[static_cast<size_t>(i) * stride] = window * inv;
    window += tmp[std::min(i + radius + 1, n - 1)] - tmp[std::max(i - radius, 0)];
  }
}

void plane_blur(Plane& p, int radius, int passes) {
  if (radius <= 0) return;
  std::vector<float> tmp;
  for (int pass = 0; pass < passes; ++pass) {
    for (int y = 0; y < p.h; ++y) blur_line(&p.v[static_cast<size_t>(y) * p.w], p.w, 1, radius, tmp);
    for (int x = 0; x < p.w; ++x) blur_line(&p.v[x], p.h, p.w, radius, tmp);
  }
}

void plane_grain(Plane& p, float amplitude, uint64_t seed) {
  Rng r = rng_make(seed, 7);
  for (float& f : p.v) f += amplitude * (2.0f * rng_unit(r) - 1.0f);
}

void plane_contrast(Plane& p, float mid, float strength) {
  for (float& f : p.v) {
    float t = (f - mid) / 128.0f;
    f = mid + 128.0f * (t + strength * (t - t * t * t) * 0.5f);
  }
}

static inline uint32_t hash3(uint32_t x, uint32_t y, uint32_t seed) {
  uint32_t h = x * 0x8da6b343u ^ y * 0xd8163841u ^ seed * 0xcb1ab31fu;
  h ^= h >> 16;
  h *= 0x7feb352du;
  h ^= h >> 15;
  h *= 0x846ca68bu;
  h ^= h >> 16;
  return h;
}

// Sixteen unit-ish gradient directions, fixed so no trigonometry runs here.
static const float kGradX[16] = {1.0f,  0.9239f,  0.7071f,  0.3827f,  0.0f, -0.3827f, -0.7071f, -0.9239f,
                                 -1.0f, -0.9239f, -0.7071f, -0.3827f, 0.0f, 0.3827f,  0.7071f,  0.9239f};
static const float kGradY[16] = {0.0f, 0.3827f,  0.7071f,  0.9239f,  1.0f,  0.9239f,  0.7071f,  0.3827f,
                                 0.0f, -0.3827f, -0.7071f, -0.9239f, -1.0f, -0.9239f, -0.7071f, -0.3827f};

static inline float fade5(float t) { return t * t * t * (t * (t * 6.0f - 15.0f) + 10.0f); }

static inline int wrap_cell(int c, int period) {
  if (period <= 0) return c;
  c %= period;
  return c < 0 ? c + period : c;
}

float noise2(float x, float y, uint32_t seed, int px, int py) {
  float fx = std::floor(x);
  float fy = std::floor(y);
  int ix = static_cast<int>(fx);
  int iy = static_cast<int>(fy);
  float dx = x - fx;
  float dy = y - fy;
  int x0 = wrap_cell(ix, px), x1 = wrap_cell(ix + 1, px);
  int y0 = wrap_cell(iy, py), y1 = wrap_cell(iy + 1, py);
  auto corner = [&](int cx, int cy, float ox, float oy) {
    uint32_t g = hash3(static_cast<uint32_t>(cx), static_cast<uint32_t>(cy), seed) & 15u;
    return kGradX[g] * ox + kGradY[g] * oy;
  };
  float n00 = corner(x0, y0, dx, dy);
  float n10 = corner(x1, y0, dx - 1.0f, dy);
  float n01 = corner(x0, y1, dx, dy - 1.0f);
  float n11 = corner(x1, y1, dx - 1.0f, dy - 1.0f);
  float u = fade5(dx);
  float v = fade5(dy);
  return 1.4f * mixf(mixf(n00, n10, u), mixf(n01, n11, u), v);
}

float fbm2(float x, float y, int octaves, uint32_t seed, float gain, int px, int py) {
  float sum = 0.0f, amp = 1.0f, norm = 0.0f;
  for (int o = 0; o < octaves; ++o) {
    sum += amp * noise2(x, y, seed + 101u * o, px, py);
    norm += amp;
    amp *= gain;
    x *= 2.0f;
    y *= 2.0f;
    px *= 2;
    py *= 2;
  }
  return sum / norm;
}

float ridged2(float x, float y, int octaves, uint32_t seed, int px, int py) {
  float sum = 0.0f, amp = 1.0f, norm = 0.0f, weight = 1.0f;
  for (int o = 0; o < octaves; ++o) {
    float r = 1.0f - std::fabs(noise2(x, y, seed + 131u * o, px, py));
    r *= r;
    sum += amp * r * weight;
    weight = clampf(r * 1.5f, 0.0f, 1.0f);
    norm += amp;
    amp *= 0.5f;
    x *= 2.0f;
    y *= 2.0f;
    px *= 2;
    py *= 2;
  }
  return sum / norm;
}

float smoothstep(float edge0, float edge1, float x) {
  float t = clampf((x - edge0) / (edge1 - edge0), 0.0f, 1.0f);
  return t * t * (3.0f - 2.0f * t);
}

float segment_distance(float px, float py, float ax, float ay, float bx, float by) {
  float vx = bx - ax, vy = by - ay;
  float wx = px - ax, wy = py - ay;
  float len2 = vx * vx + vy * vy;
  float t = len2 > 0.0f ? clampf((wx * vx + wy * vy) / len2, 0.0f, 1.0f) : 0.0f;
  float dx = wx - t * vx, dy = wy - t * vy;
  return std::sqrt(dx * dx + dy * dy);
}

void draw_segment(Plane& p, float ax, float ay, float bx, float by, float width, float value, int op) {
  float half = width * 0.5f;
  int x0 = std::max(0, static_cast<int>(std::floor(std::min(ax, bx) - half - 1.0f)));
  int x1 = std::min(p.w - 1, static_cast<int>(std::ceil(std::max(ax, bx) + half + 1.0f)));
  int y0 = std::max(0, static_cast<int>(std::floor(std::min(ay, by) - half - 1.0f)));
  int y1 = std::min(p.h - 1, static_cast<int>(std::ceil(std::max(ay, by) + half + 1.0f)));
  for (int y = y0; y <= y1; ++y) {
    for (int x = x0; x <= x1; ++x) {
      float d = segment_distance(x + 0.5f, y + 0.5f, ax, ay, bx, by);
      float cover = clampf(half + 0.5f - d, 0.0f, 1.0f);
      if (cover <= 0.0f) continue;
      float& dst = plane_at(p, x, y);
      if (op == 0)
        dst = std::max(dst, value * cover);
      else
        dst += value * cover;
    }
  }
}

void add_glow(Plane& p, float cx, float cy, float r, float value) {
  int x0 = std::max(0, static_cast<int>(std::floor(cx - r)));
  int x1 = std::min(p.w - 1, static_cast<int>(std::ceil(cx + r)));
  int y0 = std::max(0, static_cast<int>(std::floor(cy - r)));
  int y1 = std::min(p.h - 1, static_cast<int>(std::ceil(cy + r)));
  for (int y = y0; y <= y1; ++y) {
    for (int x = x0; x <= x1; ++x) {
      float dx = x + 0.5f - cx, dy = y + 0.5f - cy;
      float t = 1.0f - std::sqrt(dx * dx + dy * dy) / r;
      if (t > 0.0f) plane_at(p, x, y) += value * t * t;
    }
  }
}

static Plane morph(const Plane& p, int radius, bool take_max) {
  Plane out = plane_make(p.w, p.h);
  std::vector<std::pair<int, int>> offsets;
  for (int dy = -radius; dy <= radius; ++dy)
    for (int dx = -radius; dx <= radius; ++dx)
      if (dx * dx + dy * dy <= radius * radius + radius) offsets.emplace_back(dx, dy);
  for (int y = 0; y < p.h; ++y) {
    for (int x = 0; x < p.w; ++x) {
      float best = take_max ? 0.0f : 1.0f;
      for (auto [dx, dy] : offsets) {
        int sx = x + dx, sy = y + dy;
        float s = (sx < 0 || sy < 0 || sx >= p.w || sy >= p.h) ? 0.0f : plane_get(p, sx, sy);
        best = take_max ? std::max(best, s) : std::min(best, s);
      }
      plane_at(out, x, y) = best;
    }
  }
  return out;
}

Plane plane_dilate(const Plane& p, int radius) { return morph(p, radius, true); }
Plane plane_erode(const Plane& p, int radius) { return morph(p, radius, false); }

Plane plane_inner_distance(const Plane& p, int limit) {
  Plane out = plane_make(p.w, p.h);
  for (int y = 0; y < p.h; ++y) {
    for (int x = 0; x < p.w; ++x) {
      if (plane_get(p, x, y) < 0.5f) continue;
      float best2 = static_cast<float>(limit * limit);
      for (int dy = -limit; dy <= limit; ++dy) {
        for (int dx = -limit; dx <= limit; ++dx) {
          int sx = x + dx, sy = y + dy;
          bool outside = sx < 0 || sy < 0 || sx >= p.w || sy >= p.h || plane_get(p, sx, sy) < 0.5f;
          float d2 = static_cast<float>(dx * dx + dy * dy);
          if (outside && d2 < best2) best2 = d2;
        }
      }
      plane_at(out, x, y) = std::sqrt(best2);
    }
  }
  return out;
}
