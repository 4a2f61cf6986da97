// The seven full-screen backgrounds (pic1..pic7): landscape, plasma, tunnel,
// hall, starfield, height map, fractal. Other layers are added, xored and
// shaded over them, so they keep to rich midtones rather than white.
#include <algorithm>
#include <cmath>
#include <vector>

#include "content/generators.h"
#include "content/rng.h"

static constexpr float kPi = 3.14159265358979f;

// pic1: a voxel landscape flown over at dusk, ray-cast column by column
// against a tileable ridged height map, with a sky, a low sun and haze.
void gen_landscape(const FontSet&, int, Plane& out) {
  const int N = 512;
  std::vector<float> height(N * N), light(N * N);
  for (int y = 0; y < N; ++y)
    for (int x = 0; x < N; ++x) {
      float fx = x * (4.0f / N), fy = y * (4.0f / N);
      float h =
          0.75f * ridged2(fx, fy, 6, 11, 4, 4) + 0.25f * (0.5f + 0.5f * fbm2(fx, fy, 4, 12, 0.5f, 4, 4));
      height[y * N + x] = h;
    }
  for (int y = 0; y < N; ++y)
    for (int x = 0; x < N; ++x) {
      float dx = height[y * N + ((x + 1) & (N - 1))] - height[y * N + ((x + N - 1) & (N - 1))];
      float dz = height[((y + 1) & (N - 1)) * N + x] - height[((y + N - 1) & (N - 1)) * N + x];
      // Sun low on the right and ahead: slopes facing it catch the light.
      float l = 0.55f + 9.0f * (-dx * 0.8f + dz * 0.5f);
      l += 0.35f * height[y * N + x];
      light[y * N + x] = clampf(l, 0.05f, 1.3f);
    }
  const int W = out.w, H = out.h;
  const float horizon = 118.0f;
  const float sun_x = 470.0f, sun_y = 96.0f;
  // Sky: dark at the top, bright haze at the horizon, sun glow and streaky clouds.
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) {
      float t = clampf(y / horizon, 0.0f, 1.0f);
      float sky = 20.0f + 110.0f * t * t;
      float dx = x - sun_x, dy = (y - sun_y) * 1.3f;
      float d = std::sqrt(dx * dx + dy * dy);
      sky += 90.0f * std::exp(-d / 60.0f);
      float cloud = fbm2(x / 140.0f, y / 22.0f, 5, 21);
      sky += 50.0f * smoothstep(0.05f, 0.45f, cloud) * (0.4f + t);
      if (d < 13.0f) sky = 255.0f;
      plane_at(out, x, y) = sky;
    }
  const float cam_x = 200.0f, cam_z = 40.0f, cam_h = 150.0f, scale = 130.0f, focal = 260.0f;
  std::vector<float> ybuf(W, static_cast<float>(H));
  const int half_w = W / 2;  // whole pixels: the centre column of an odd width is the left one
  for (int sx = 0; sx < W; ++sx) {
    float angle = (sx - half_w) / static_cast<float>(half_w) * 0.62f;
    float dirx = std::sin(angle), dirz = std::cos(angle);
    float z = 2.0f, dz = 0.6f;
    while (z < 900.0f) {
      float mx = cam_x + dirx * z, mz = cam_z + dirz * z;
      float fx = std::floor(mx), fz = std::floor(mz);
      int ix = static_cast<int>(fx) & (N - 1), iz = static_cast<int>(fz) & (N - 1);
      int ix1 = (ix + 1) & (N - 1), iz1 = (iz + 1) & (N - 1);
      float tx = mx - fx, tz = mz - fz;
      float h = mixf(mixf(height[iz * N + ix], height[iz * N + ix1], tx),
                     mixf(height[iz1 * N + ix], height[iz1 * N + ix1], tx), tz) *
                scale;
      float sy = horizon + (cam_h - h) / (z * std::cos(angle)) * focal;
      if (sy < ybuf[sx]) {
        float shade = light[iz * N + ix];
        float snow = smoothstep(0.72f, 0.85f, height[iz * N + ix]);
        float c = 10.0f + 120.0f * shade * shade + 70.0f * snow * shade;
        c *= 0.5f + 0.5f * clampf(z / 160.0f, 0.0f, 1.0f);  // the near slopes lie in the evening shadow
        float fog = clampf(z / 900.0f, 0.0f, 1.0f);
        fog = fog * std::sqrt(fog);
        float haze = 120.0f + 50.0f * std::exp(-std::fabs(sx - sun_x) / 120.0f);
        c = mixf(c, haze, fog);
        int top = std::max(0, static_cast<int>(sy));
        for (int y = top; y < static_cast<int>(ybuf[sx]); ++y) plane_at(out, sx, y) = c;
        ybuf[sx] = static_cast<float>(top);
      }
      z += dz;
      dz *= 1.008f;
    }
  }
  plane_grain(out, 6.0f, 101);
}

// pic2: a plasma of interfering circular waves and sine folds, shaped into
// bands with dark troughs so it reads as a classic interference field.
void gen_plasma(const FontSet&, int, Plane& out) {
  for (int y = 0; y < out.h; ++y)
    for (int x = 0; x < out.w; ++x) {
      float d1 = std::hypot(x - 170.0f, y - 120.0f);
      float d2 = std::hypot(x - 500.0f, y - 300.0f);
      float d3 = std::hypot(x - 380.0f, y + 80.0f);
      float v = std::sin(d1 / 11.0f) + std::sin(d2 / 13.0f) + 0.7f * std::sin(d3 / 17.0f);
      v += std::sin(x / 41.0f + 2.0f * std::sin(y / 53.0f));
      v += 0.6f * std::sin((x + y) / 29.0f);
      float c = 0.5f + 0.5f * std::sin(v * kPi * 0.75f);
      float rings = 0.5f + 0.5f * std::cos(v * kPi * 2.5f);
      plane_at(out, x, y) = 18.0f + 190.0f * c * c + 35.0f * rings * c;
    }
  plane_grain(out, 4.0f, 102);
}

// pic3: the classic demo tunnel: a brick-and-plate texture mapped by angle
// and inverse distance, black in the depth, lit near the viewer.
void gen_tunnel(const FontSet&, int, Plane& out) {
  const float cx = 350.0f, cy = 185.0f;
  for (int y = 0; y < out.h; ++y)
    for (int x = 0; x < out.w; ++x) {
      float dx = x - cx, dy = (y - cy) * 1.15f;
      float r = std::sqrt(dx * dx + dy * dy) + 0.001f;
      float a = std::atan2(dy, dx);
      float u = (a / kPi + 1.0f) * 12.0f;  // 24 bricks round the tube
      float v = 1800.0f / r;               // depth along the tube
      float row = std::floor(v / 3.0f);
      float bu = u + (static_cast<int>(row) & 1) * 0.5f;
      float fu = bu - std::floor(bu), fv = v / 3.0f - row;
      float mortar = smoothstep(0.0f, 0.08f, fu) * smoothstep(1.0f, 0.92f, fu) * smoothstep(0.0f, 0.1f, fv) *
                     smoothstep(1.0f, 0.9f, fv);
      float grain = 0.5f + 0.5f * fbm2(bu * 3.0f, v * 1.5f, 3, 31);
      // Every eighth course is a riveted metal ring.
      float plate = (static_cast<int>(row) % 8 == 0) ? 1.0f : 0.0f;
      float tex = mortar * (0.45f + 0.55f * grain);
      float rivet = std::fabs(fu - 0.5f) < 0.06f && std::fabs(fv - 0.5f) < 0.15f ? 0.35f : 0.0f;
      tex = mixf(tex, 0.7f + rivet + 0.1f * grain, plate);
      // Bevel light on the upper edge of each brick course.
      tex += 0.35f * smoothstep(0.12f, 0.0f, fv) * (1.0f - plate);
      float depth = clampf((r - 12.0f) / 300.0f, 0.0f, 1.0f);
      float lightv = std::pow(depth, 0.8f) * (0.75f + 0.25f * std::cos(a - 2.2f));
      plane_at(out, x, y) = 10.0f + 230.0f * tex * lightv;
    }
  plane_grain(out, 5.0f, 103);
}

// pic4: a colonnade seen down its length, ray-cast against floor, ceiling and
// walls: checker tiles, coffers, pillars and arched windows. Kept dark, as
// the hall's layer adds the picture to itself.
void gen_hall(const FontSet&, int, Plane& out) {
  const float floor_y = -1.5f, ceil_y = 2.6f, wall_x = 3.2f, end_z = 44.0f;
  for (int y = 0; y < out.h; ++y)
    for (int x = 0; x < out.w; ++x) {
      float dx = (x - 320.0f) / 320.0f, dy = (170.0f - y) / 320.0f, dz = 1.1f;
      float t = 1e9f;
      int surface = 0;
      if (dy < 0.0f && (floor_y / dy) < t) {
        t = floor_y / dy;
        surface = 1;
      }
      if (dy > 0.0f && (ceil_y / dy) < t) {
        t = ceil_y / dy;
        surface = 2;
      }
      if (dx > 0.0f && (wall_x / dx) < t) {
        t = wall_x / dx;
        surface = 3;
      }
      if (dx < 0.0f && (-wall_x / dx) < t) {
        t = -wall_x / dx;
        surface = 3;
      }
      if (end_z / dz < t) {
        t = end_z / dz;
        surface = 4;
      }
      float px = dx * t, py = dy * t, pz = dz * t;
      float c = 0.0f;
      if (surface == 1) {
        int parity = (static_cast<int>(std::floor(px)) + static_cast<int>(std::floor(pz))) & 1;
        float fx = px - std::floor(px), fz = pz - std::floor(pz);
        float grout = smoothstep(0.0f, 0.04f, fx) * smoothstep(1.0f, 0.96f, fx) *
                      smoothstep(0.0f, 0.04f, fz) * smoothstep(1.0f, 0.96f, fz);
        c = (parity ? 95.0f : 38.0f) * grout + 10.0f;
        // Window light falling across the floor in slanted pools.
        float pool = smoothstep(0.6f, 1.0f, std::sin((pz + px * 0.5f) * kPi / 2.0f)) *
                     smoothstep(3.0f, 0.5f, std::fabs(px));
        c += 45.0f * pool;
      } else if (surface == 2) {
        float fx = px * 1.0f - std::floor(px * 1.0f), fz = pz / 2.0f - std::floor(pz / 2.0f);
        float beam = std::max(smoothstep(0.1f, 0.0f, fz) + smoothstep(0.9f, 1.0f, fz),
                              smoothstep(0.08f, 0.0f, fx) + smoothstep(0.92f, 1.0f, fx));
        c = 28.0f + 40.0f * clampf(beam, 0.0f, 1.0f);
      } else if (surface == 3) {
        float fz = pz / 4.0f - std::floor(pz / 4.0f);
        bool pillar = fz < 0.16f;
        if (pillar) {
          float round = std::sin(fz / 0.16f * kPi);
          c = 40.0f + 85.0f * round * round;
          if (py > 1.9f) c += 25.0f;  // capital
        } else {
          // Arched window between the pillars: bright sky with mullions.
          float wz = (fz - 0.16f) / 0.84f;  // 0..1 across the bay
          float cxz = (wz - 0.5f) * 2.0f;   // -1..1
          float top = 1.2f + 0.6f * std::sqrt(clampf(1.0f - cxz * cxz, 0.0f, 1.0f));
          bool window = std::fabs(cxz) < 0.7f && py > -0.4f && py < top;
          if (window) {
            float mull = (std::fabs(cxz) < 0.04f || std::fabs(py - 0.6f) < 0.04f) ? 0.3f : 1.0f;
            c = (120.0f + 40.0f * (py + 0.4f) / 2.2f) * mull;
          } else {
            float blocks = std::fabs(std::sin(py * kPi * 2.5f)) < 0.06f ? 0.6f : 1.0f;
            c = (32.0f + 22.0f * (0.5f + 0.5f * fbm2(pz * 2.0f, py * 2.0f, 3, 41))) * blocks;
          }
        }
      } else {
        // The far wall: a tall lit doorway.
        bool door = std::fabs(px) < 0.9f && py > floor_y &&
                    py < 1.2f + 0.9f * std::sqrt(clampf(1.0f - px * px / 0.81f, 0.0f, 1.0f));
        c = door ? 190.0f : 30.0f;
      }
      float fog = std::exp(-pz * 0.045f);
      plane_at(out, x, y) = 6.0f + 0.8f * c * (0.25f + 0.75f * fog);
    }
  plane_grain(out, 4.0f, 104);
}

// pic5: deep space: a faint nebula, a spiral of particles and a few thousand
// stars, some of them with glints.
void gen_starfield(const FontSet&, int, Plane& out) {
  for (int y = 0; y < out.h; ++y)
    for (int x = 0; x < out.w; ++x) {
      float n = fbm2(x / 180.0f, y / 120.0f, 6, 51);
      float wisps = ridged2(x / 90.0f + 3.0f, y / 70.0f, 5, 52);
      plane_at(out, x, y) =
          6.0f + 45.0f * smoothstep(-0.2f, 0.6f, n) + 35.0f * wisps * smoothstep(-0.1f, 0.5f, n);
    }
  Rng r = rng_make(53);
  // The spiral galaxy: two arms of particles round a bright core.
  const float gx = 430.0f, gy = 150.0f;
  for (int i = 0; i < 5000; ++i) {
    float t = rng_unit(r);
    float arm = (i & 1) ? kPi : 0.0f;
    float ang = arm + t * 3.2f * kPi + rng_range(r, -0.35f, 0.35f);
    float rad = 6.0f + t * 150.0f + rng_range(r, -8.0f, 8.0f);
    float x = gx + std::cos(ang) * rad, y = gy + std::sin(ang) * rad * 0.45f;
    int ix = static_cast<int>(x), iy = static_cast<int>(y);
    if (ix >= 0 && iy >= 0 && ix < out.w && iy < out.h) plane_at(out, ix, iy) += 30.0f + 60.0f * (1.0f - t);
  }
  add_glow(out, gx, gy, 70.0f, 140.0f);
  add_glow(out, gx, gy, 18.0f, 120.0f);
  for (int i = 0; i < 2600; ++i) {
    float x = rng_range(r, 0.0f, static_cast<float>(out.w)),
          y = rng_range(r, 0.0f, static_cast<float>(out.h));
    float m = rng_unit(r);
    float b = 40.0f + 215.0f * m * m * m;
    int ix = static_cast<int>(x), iy = static_cast<int>(y);
    plane_at(out, ix, iy) = std::max(plane_at(out, ix, iy), b);
    if (m > 0.985f) {
      add_glow(out, x, y, 6.0f, 120.0f);
      float len = 5.0f + 12.0f * (m - 0.985f) / 0.015f;
      draw_segment(out, x - len, y, x + len, y, 1.0f, 200.0f);
      draw_segment(out, x, y - len, x, y + len, 1.0f, 200.0f);
    }
  }
}

// pic6: a height map as the demos drew it: a perspective grid of shaded
// polygons over a mountain range, painted back to front, edges lit. Dark
// enough to survive being added to itself.
static void fill_triangle(Plane& p, const float* xs, const float* ys, float value) {
  float minx = std::min(xs[0], std::min(xs[1], xs[2])), maxx = std::max(xs[0], std::max(xs[1], xs[2]));
  float miny = std::min(ys[0], std::min(ys[1], ys[2])), maxy = std::max(ys[0], std::max(ys[1], ys[2]));
  int x0 = std::max(0, static_cast<int>(std::floor(minx))),
      x1 = std::min(p.w - 1, static_cast<int>(std::ceil(maxx)));
  int y0 = std::max(0, static_cast<int>(std::floor(miny))),
      y1 = std::min(p.h - 1, static_cast<int>(std::ceil(maxy)));
  float area = (xs[1] - xs[0]) * (ys[2] - ys[0]) - (xs[2] - xs[0]) * (ys[1] - ys[0]);
  if (std::fabs(area) < 1e-6f) return;
  for (int y = y0; y <= y1; ++y)
    for (int x = x0; x <= x1; ++x) {
      float px = x + 0.5f, py = y + 0.5f;
      float w0 = (xs[1] - px) * (ys[2] - py) - (xs[2] - px) * (ys[1] - py);
      float w1 = (xs[2] - px) * (ys[0] - py) - (xs[0] - px) * (ys[2] - py);
      float w2 = (xs[0] - px) * (ys[1] - py) - (xs[1] - px) * (ys[0] - py);
      if (area < 0.0f) {
        w0 = -w0;
        w1 = -w1;
        w2 = -w2;
      }
      if (w0 >= 0.0f && w1 >= 0.0f && w2 >= 0.0f) plane_at(p, x, y) = value;
    }
}

void gen_heightmap(const FontSet&, int, Plane& out) {
  const int GX = 100, GZ = 60;
  const float cell = 1.0f;
  std::vector<float> hgt(GX * GZ);
  for (int j = 0; j < GZ; ++j)
    for (int i = 0; i < GX; ++i) {
      float e = 0.7f * ridged2(i / 18.0f, j / 18.0f, 4, 61) +
                0.3f * (0.5f + 0.5f * fbm2(i / 25.0f, j / 25.0f, 3, 62));
      hgt[j * GX + i] = std::max(0.3f, e) * 12.0f;  // flat water below 0.3
    }
  // Night sky: dark with a faint glow over the horizon.
  for (int y = 0; y < out.h; ++y)
    for (int x = 0; x < out.w; ++x)
      plane_at(out, x, y) = 8.0f + 40.0f * std::exp(-std::fabs(y - 80.0f) / 30.0f);
  const float cam_y = 21.0f, cam_z = -18.0f, pitch = 0.45f, focal = 600.0f;
  const float cp = std::cos(pitch), sp = std::sin(pitch);
  const int mid_x = GX / 2;
  auto project = [&](int i, int j, float* sx, float* sy) {
    float wx = (i - mid_x) * cell, wy = hgt[j * GX + i] - cam_y, wz = j * cell - cam_z;
    float ry = wy * cp + wz * sp, rz = -wy * sp + wz * cp;
    *sx = 320.0f + wx / rz * focal;
    *sy = 215.0f - ry / rz * focal;
  };
  const float lx = -0.5f, ly = 0.75f, lz = -0.45f;
  for (int j = GZ - 2; j >= 0; --j)
    for (int i = 0; i < GX - 1; ++i) {
      float xs[4], ys[4];
      project(i, j, &xs[0], &ys[0]);
      project(i + 1, j, &xs[1], &ys[1]);
      project(i + 1, j + 1, &xs[2], &ys[2]);
      project(i, j + 1, &xs[3], &ys[3]);
      float h00 = hgt[j * GX + i], h10 = hgt[j * GX + i + 1], h01 = hgt[(j + 1) * GX + i];
      float nx = -(h10 - h00), ny = 1.0f, nz = -(h01 - h00);
      float nl = std::sqrt(nx * nx + ny * ny + nz * nz);
      float lambert = std::max(0.0f, (nx * lx + ny * ly + nz * lz) / nl);
      float fog = std::exp(-j * 0.03f);
      bool water = h00 <= 3.61f && h10 <= 3.61f && h01 <= 3.61f;
      float fillv = water ? 14.0f + 10.0f * ((i + j) & 1)
                          : (6.0f + 160.0f * std::max(0.0f, lambert - 0.45f)) * (0.45f + 0.55f * fog);
      float t0x[3] = {xs[0], xs[1], xs[2]}, t0y[3] = {ys[0], ys[1], ys[2]};
      float t1x[3] = {xs[0], xs[2], xs[3]}, t1y[3] = {ys[0], ys[2], ys[3]};
      fill_triangle(out, t0x, t0y, fillv);
      fill_triangle(out, t1x, t1y, fillv);
      float edge = water ? 35.0f : 50.0f + 70.0f * fog;
      draw_segment(out, xs[0], ys[0], xs[1], ys[1], 1.0f, edge);
      draw_segment(out, xs[0], ys[0], xs[3], ys[3], 1.0f, edge);
    }
  plane_grain(out, 3.0f, 106);
}

// pic7: the seahorse valley of the Mandelbrot set, smooth-coloured into
// banded greys with the set itself black.
void gen_fractal(const FontSet&, int, Plane& out) {
  const double cx = -0.74529, cy = 0.11307, span = 0.0095;
  const int max_iter = 400;
  for (int y = 0; y < out.h; ++y)
    for (int x = 0; x < out.w; ++x) {
      float acc = 0.0f;
      // 2 x 2 samples per pixel keep the filaments from breaking into noise.
      for (int s = 0; s < 4; ++s) {
        double cr = cx + (x + 0.25 + 0.5 * (s & 1) - out.w / 2.0) * span / out.w;
        double ci = cy + (y + 0.25 + 0.5 * (s >> 1) - out.h / 2.0) * span / out.w;
        double zr = 0, zi = 0;
        int i = 0;
        while (i < max_iter && zr * zr + zi * zi < 256.0) {
          double t = zr * zr - zi * zi + cr;
          zi = 2.0 * zr * zi + ci;
          zr = t;
          ++i;
        }
        float c;
        if (i == max_iter) {
          c = 0.0f;
        } else {
          double mu = i + 1 - std::log2(std::log2(std::sqrt(zr * zr + zi * zi)));
          float m = static_cast<float>(mu);
          float band = 0.5f + 0.5f * std::sin(m * 0.7f);
          float fine = 0.5f + 0.5f * std::sin(m * 3.1f);
          c = 20.0f + 180.0f * band * band + 45.0f * fine * band;
          c *= clampf(m / 20.0f, 0.3f, 1.0f);
        }
        acc += c;
      }
      plane_at(out, x, y) = acc * 0.25f;
    }
}
