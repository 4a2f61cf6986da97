// The digitised face (myface1..2): a head ray-marched from smooth-blended
// primitives, lit from the upper left, then passed through the look of a
// cheap video digitiser: soft lines, grain, interlace. Frame 2 turns the head
// a little and closes the eyes.
#include <algorithm>
#include <cmath>

#include "content/generators.h"

namespace {

struct V3 {
  float x, y, z;
};
inline V3 operator+(V3 a, V3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline V3 operator-(V3 a, V3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline V3 operator*(V3 a, float s) { return {a.x * s, a.y * s, a.z * s}; }
inline float dot(V3 a, V3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline float len(V3 a) { return std::sqrt(dot(a, a)); }
inline V3 norm(V3 a) { return a * (1.0f / len(a)); }

inline float sd_sphere(V3 p, V3 c, float r) { return len(p - c) - r; }

// Approximate ellipsoid distance (good near the surface, which is all the
// marcher needs).
inline float sd_ellipsoid(V3 p, V3 c, V3 r) {
  V3 q = p - c;
  V3 a{q.x / r.x, q.y / r.y, q.z / r.z};
  V3 b{q.x / (r.x * r.x), q.y / (r.y * r.y), q.z / (r.z * r.z)};
  float k0 = len(a), k1 = len(b);
  return k1 > 0.0f ? k0 * (k0 - 1.0f) / k1 : -std::min(r.x, std::min(r.y, r.z));
}

inline float sd_capsule(V3 p, V3 a, V3 b, float r) {
  V3 pa = p - a, ba = b - a;
  float h = clampf(dot(pa, ba) / dot(ba, ba), 0.0f, 1.0f);
  return len(pa - ba * h) - r;
}

inline float smin(float a, float b, float k) {
  float h = clampf(0.5f + 0.5f * (b - a) / k, 0.0f, 1.0f);
  return mixf(b, a, h) - k * h * (1.0f - h);
}
inline float smax(float a, float b, float k) { return -smin(-a, -b, k); }

enum Material { SKIN, EYE, HAIR };

struct Head {
  float turn;  // rotation about the vertical axis, radians
  bool eyes_closed;
};

// Returns the distance to the head; *mat receives the material there.
float head_sdf(const Head& h, V3 p, Material* mat) {
  // Turn the head by rotating the sample point the other way.
  float c = std::cos(h.turn), s = std::sin(h.turn);
  p = V3{c * p.x + s * p.z, p.y, -s * p.x + c * p.z};
  V3 m{std::fabs(p.x), p.y, p.z};  // mirrored for the paired features

  float d = sd_ellipsoid(p, {0.0f, 0.18f, 0.05f}, {0.70f, 0.86f, 0.80f});                    // cranium
  d = smin(d, sd_ellipsoid(p, {0.0f, -0.32f, -0.10f}, {0.52f, 0.58f, 0.60f}), 0.25f);        // lower face
  d = smin(d, sd_ellipsoid(p, {0.0f, -0.78f, -0.36f}, {0.20f, 0.14f, 0.18f}), 0.20f);        // chin
  d = smin(d, sd_sphere(m, {0.36f, -0.12f, -0.44f}, 0.20f), 0.18f);                          // cheekbones
  d = smin(d, sd_capsule(m, {0.10f, 0.24f, -0.66f}, {0.42f, 0.26f, -0.56f}, 0.07f), 0.10f);  // brow
  d = smax(d, -sd_sphere(m, {0.27f, 0.06f, -0.80f}, 0.16f), 0.08f);                          // eye sockets
  // Nose: bridge, tip and wings.
  d = smin(d, sd_capsule(p, {0.0f, 0.14f, -0.74f}, {0.0f, -0.20f, -0.93f}, 0.075f), 0.08f);
  d = smin(d, sd_sphere(p, {0.0f, -0.22f, -0.90f}, 0.10f), 0.06f);
  d = smin(d, sd_sphere(m, {0.09f, -0.27f, -0.80f}, 0.075f), 0.05f);
  d = smax(d, -sd_sphere(m, {0.055f, -0.31f, -0.88f}, 0.03f), 0.02f);  // nostrils
  // Lips and the mouth line.
  d = smin(d, sd_ellipsoid(p, {0.0f, -0.47f, -0.72f}, {0.19f, 0.05f, 0.08f}), 0.05f);
  d = smin(d, sd_ellipsoid(p, {0.0f, -0.56f, -0.70f}, {0.16f, 0.06f, 0.08f}), 0.05f);
  d = smax(d, -sd_ellipsoid(p, {0.0f, -0.515f, -0.86f}, {0.19f, 0.012f, 0.12f}), 0.015f);
  // Ears and neck.
  d = smin(d, sd_ellipsoid(m, {0.70f, -0.02f, 0.10f}, {0.08f, 0.22f, 0.14f}), 0.05f);
  d = smin(d, sd_capsule(p, {0.0f, -0.6f, 0.18f}, {0.0f, -1.8f, 0.25f}, 0.42f), 0.2f);
  d = smin(d, sd_ellipsoid(p, {0.0f, -1.85f, 0.3f}, {1.5f, 0.55f, 0.7f}), 0.3f);  // shoulders

  *mat = SKIN;
  float eye = 1e9f;
  if (h.eyes_closed) {
    // Lids: skin-covered spheres slightly proud of the socket.
    d = smin(d, sd_sphere(m, {0.27f, 0.05f, -0.58f}, 0.13f), 0.03f);
    d = smax(d, -sd_ellipsoid(m, {0.27f, 0.02f, -0.71f}, {0.11f, 0.006f, 0.03f}), 0.006f);  // lash line
  } else {
    eye = sd_sphere(m, {0.27f, 0.05f, -0.60f}, 0.125f);
    // Upper lids cover the top of the eyeball; lower lids its bottom edge.
    d = smin(d, smax(sd_sphere(m, {0.27f, 0.05f, -0.60f}, 0.14f), 0.045f - (p.y - 0.05f), 0.02f), 0.02f);
    d = smin(d, smax(sd_sphere(m, {0.27f, 0.05f, -0.60f}, 0.135f), (p.y - 0.05f) + 0.075f, 0.02f), 0.02f);
  }
  // Hair: a cap over the cranium, its edge low at the sides and back.
  float hair = sd_ellipsoid(p, {0.0f, 0.24f, 0.12f}, {0.75f, 0.92f, 0.86f});
  hair += 0.02f * noise2(p.x * 9.0f, p.y * 9.0f + p.z * 5.0f, 85);
  float hairline = 0.50f + 0.12f * std::cos(p.x * 5.0f) - 0.9f * std::max(0.0f, p.z + 0.35f) -
                   0.25f * smoothstep(0.45f, 0.7f, m.x);
  hair = smax(hair, hairline - p.y, 0.08f);
  if (eye < d && eye < hair) {
    *mat = EYE;
    return eye;
  }
  if (hair < d) {
    *mat = HAIR;
    return hair;
  }
  return d;
}

float head_dist(const Head& h, V3 p) {
  Material m;
  return head_sdf(h, p, &m);
}

}  // namespace

void gen_face(const FontSet&, int frame, Plane& out) {
  Head head{frame == 0 ? 0.0f : 0.16f, frame == 1};
  const V3 cam{0.0f, 0.02f, -4.2f};
  const V3 key = norm(V3{-0.6f, 0.55f, -0.6f});
  const V3 fill = norm(V3{0.8f, 0.1f, -0.4f});
  const V3 rim = norm(V3{0.5f, 0.3f, 0.9f});
  const float focal = 3.4f;
  for (int y = 0; y < out.h; ++y)
    for (int x = 0; x < out.w; ++x) {
      float u = (x + 0.5f - out.w / 2.0f) / (out.w / 2.0f);
      float v = (out.h / 2.0f - y - 0.5f) / (out.h / 2.0f);
      V3 dir = norm(V3{u, v, focal});
      // Background: a dark studio wall with a light fall-off behind the head.
      float bg = 30.0f + 50.0f * std::exp(-((u - 0.35f) * (u - 0.35f) + (v - 0.2f) * (v - 0.2f)) * 2.0f);
      bg += 10.0f * fbm2(u * 4.0f, v * 4.0f, 3, 81);
      float t = 2.6f;
      bool hit = false;
      Material mat = SKIN;
      for (int i = 0; i < 90 && t < 6.0f; ++i) {
        V3 p = cam + dir * t;
        float d = head_sdf(head, p, &mat);
        if (d < 0.0015f) {
          hit = true;
          break;
        }
        t += d * 0.9f;
      }
      if (!hit) {
        plane_at(out, x, y) = bg;
        continue;
      }
      V3 p = cam + dir * t;
      const float e = 0.002f;
      V3 n = norm(V3{head_dist(head, p + V3{e, 0, 0}) - head_dist(head, p - V3{e, 0, 0}),
                     head_dist(head, p + V3{0, e, 0}) - head_dist(head, p - V3{0, e, 0}),
                     head_dist(head, p + V3{0, 0, e}) - head_dist(head, p - V3{0, 0, e})});
      // Cheap ambient occlusion: how much of the space along the normal is free.
      float ao = 1.0f;
      for (int k = 1; k <= 4; ++k) {
        float step = 0.04f * k;
        ao -= (step - head_dist(head, p + n * step)) * (1.2f / k);
      }
      ao = clampf(ao, 0.15f, 1.0f);
      float diff = std::max(0.0f, dot(n, key));
      float fl = std::max(0.0f, dot(n, fill));
      float rm = std::pow(std::max(0.0f, dot(n, rim)), 2.0f);
      V3 half = norm(key - dir);
      float spec = std::pow(std::max(0.0f, dot(n, half)), 30.0f);
      float albedo = 0.8f, shine = 0.35f;
      if (mat == HAIR) {
        float strands = 0.5f + 0.5f * fbm2(p.x * 30.0f, p.y * 6.0f + p.z * 6.0f, 4, 82);
        albedo = 0.12f + 0.22f * strands;
        shine = 0.5f * strands;
      } else if (mat == EYE) {
        // Iris and pupil where the eyeball faces forward.
        float fx = std::fabs(p.x) - 0.27f, fy = p.y - 0.05f;
        float r = std::sqrt(fx * fx + fy * fy);
        albedo = r < 0.03f ? 0.04f : (r < 0.06f ? 0.3f + 0.1f * std::sin(std::atan2(fy, fx) * 14.0f) : 0.85f);
        shine = 1.6f;
      } else {
        // Skin: blotchy pores and slightly darker lips.
        albedo = 0.78f + 0.08f * fbm2(p.x * 14.0f, p.y * 14.0f, 3, 83);
        if (p.y < -0.42f && p.y > -0.64f && std::fabs(p.x) < 0.2f && p.z < -0.68f) albedo *= 0.8f;
      }
      float lit = albedo * (0.1f + 0.95f * diff * ao + 0.22f * fl * ao + 0.45f * rm) + shine * spec;
      plane_at(out, x, y) = 255.0f * lit;
    }
  // The digitiser: a little horizontal softness, interlace and grain.
  plane_blur(out, 1, 1);
  for (int y = 0; y < out.h; y += 2)
    for (int x = 0; x < out.w; ++x) plane_at(out, x, y) *= 0.88f;
  plane_grain(out, 10.0f, 84 + frame);
  plane_contrast(out, 110.0f, 0.35f);
}
