// kvtool alt's animation, built from the 320x200 toolkit: three kv.dat
// pictures as one colour texture, turned and zoomed, with a point-cloud glow.
#include "tools/alt_animation.h"

#include <cstring>
#include <initializer_list>

#include "assets/archive.h"
#include "assets/catalogue.h"
#include "effects/further.h"
#include "show/show.h"

namespace {

inline constexpr uint32_t W = TOOLKIT_WIDTH;
inline constexpr uint32_t H = TOOLKIT_HEIGHT;
// The trail keeps 143/255 of itself each frame and takes 112/255 of the new spots.
inline constexpr int TRAIL_BLEND = 1;
inline constexpr uint32_t FADE_IN_FRAMES = 32;
inline constexpr int SPARKLES = 4;

// A picture's value at (x, y), repeating beyond its edges; a colour picture
// gives its mean.
uint8_t picture_at(const ImageRecord& p, uint32_t x, uint32_t y) {
  if (!p.pixels || p.width == 0 || p.height == 0) return 0;
  const uint32_t i = (y % p.height) * p.width + x % p.width;
  if (p.kind != IMG_RGB) return p.pixels[i];
  return static_cast<uint8_t>((p.pixels[3 * i] + p.pixels[3 * i + 1] + p.pixels[3 * i + 2]) / 3);
}

// Texture coordinate c (0..255) folded back at the middle, so the 256x256
// texture mirrors into itself and repeats without a seam.
inline uint32_t fold(uint32_t c) { return c < 128 ? c : 255 - c; }

// A 256x256 texture from the picture's 256x256 square at (x0, y0), taken at
// half resolution and mirrored.
uint8_t texture_at(const ImageRecord& p, uint32_t x0, uint32_t y0, uint32_t u, uint32_t v) {
  return picture_at(p, x0 + 2 * fold(u), y0 + 2 * fold(v));
}

void load_picture(const char* member, ImageRecord* record) {
  char name[16] = {};
  std::strncpy(name, member, sizeof name - 1);
  image_load(name, record);
}

uint8_t* block(uint32_t size) {
  uint8_t* p = nullptr;
  alloc_zeroed(&p, size);
  return p;
}

// A torus of 12 rings of 8 points, radius 85 round the middle and 30 round the tube.
void make_cloud(Point3D* cloud) {
  int n = 0;
  for (int ring = 0; ring < 12; ++ring) {
    const int32_t phi = ring * 256 / 12;
    for (int k = 0; k < 8; ++k) {
      const int32_t theta = k * 32;
      const int32_t reach = 85 * 257 + 30 * SineTable256[theta + 64];  // x 257
      cloud[n].x = static_cast<int16_t>(reach * SineTable256[phi + 64] / (257 * 257));
      cloud[n].y = static_cast<int16_t>(reach * SineTable256[phi] / (257 * 257));
      cloud[n].z = static_cast<int16_t>(30 * SineTable256[theta] / 257);
      ++n;
    }
  }
}

void plot_cloud(AltAnimation* anim) {
  for (const Point3D& p : anim->turned) {
    const int32_t depth = p.z + 300;  // the cloud reaches 115 either way
    const int32_t x = 160 + p.x * 240 / depth, y = 100 + p.y * 240 / depth;
    if (x < 1 || x > static_cast<int32_t>(W) - 2 || y < 1 || y > static_cast<int32_t>(H) - 2) continue;
    uint8_t* at = anim->spots + y * W + x;
    at[0] = at[-1] = at[1] = at[-static_cast<int32_t>(W)] = at[W] = 255;
  }
}

}  // namespace

void alt_animation_load(AltAnimation* anim) {
  archive_open();
  load_tables();
  ImageRecord red = {}, green = {}, blue = {};
  load_picture("pic5.tga", &red);
  load_picture("pic2.tga", &green);
  load_picture("int1.tga", &blue);

  // Three grey pictures as the channels of one colour texture, split into
  // the planes map_planes_rgbx reads.
  uint8_t* rgb = block(3 * TEXTURE_BYTES);
  for (uint32_t v = 0; v < 256; ++v)
    for (uint32_t u = 0; u < 256; ++u) {
      uint8_t* px = rgb + 3 * (v * 256 + u);
      px[0] = texture_at(red, 192, 72, u, v);
      px[1] = texture_at(green, 64, 100, u, v);
      px[2] = texture_at(blue, 0, 0, u, v);
    }
  image_free(&red);
  image_free(&green);
  image_free(&blue);
  anim->colour_planes = block(3 * TEXTURE_BYTES);
  split_rgb_planes(rgb, anim->colour_planes);

  anim->ramp_rows = block(TEXTURE_BYTES);
  anim->ramp_columns = block(TEXTURE_BYTES);
  for (uint32_t i = 0; i < TEXTURE_BYTES; ++i) {
    anim->ramp_rows[i] = static_cast<uint8_t>(i >> 8);
    anim->ramp_columns[i] = static_cast<uint8_t>(i);
  }
  for (uint8_t** p : {&anim->plane_a, &anim->plane_b, &anim->spots, &anim->glow, &anim->spread,
                      &anim->vignette, &anim->levels})
    *p = block(TOOLKIT_PIXELS);

  for (uint32_t y = 0; y < H; ++y)
    for (uint32_t x = 0; x < W; ++x) {
      const int32_t dx = static_cast<int32_t>(x) - 160, dy = static_cast<int32_t>(y) - 100;
      const int32_t d = isqrt16(static_cast<uint16_t>(dx * dx + dy * dy));
      const int32_t level = d < 96 ? 128 : 128 - (d - 96);
      anim->vignette[y * W + x] = static_cast<uint8_t>(level < 32 ? 32 : level);
    }
  for (int i = 0; i < 256; ++i) anim->level_map[i] = static_cast<uint8_t>(i);
  make_cloud(anim->cloud);
}

void alt_animation_draw(AltAnimation* anim, uint32_t t) {
  // The picture: texture rows and columns turned and zoomed alike, then
  // looked up in the colour planes, then softened.
  roto_angle = static_cast<int16_t>(t * 3);
  roto_scale = static_cast<int16_t>(176 + SineTable1280[(t * 4) & 1023] / 4);
  roto_origin_u = static_cast<int16_t>(0x8000 + t * 160);
  roto_origin_v = static_cast<int16_t>(0x8000 + SineTable1280[(t * 2) & 1023] * 32);
  roto_first_row = 0;
  roto_last_row = H - 1;
  roto_layout = ROTO_LAYOUT_320;
  roto_zoom(anim->ramp_rows, anim->plane_a);
  roto_zoom(anim->ramp_columns, anim->plane_b);
  map_planes_rgbx(anim->plane_a, anim->plane_b, anim->colour_planes, spare_frame_a);
  blur8_rgbx(spare_frame_a, target_frame);

  // The cloud and the sparkles leave a trail that spreads and fades.
  rot_angle_x = static_cast<uint8_t>(t);
  rot_angle_y = static_cast<uint8_t>(t * 2);
  rot_angle_z = static_cast<uint8_t>(t / 2);
  rotate_points(anim->cloud, anim->turned, ALT_CLOUD_POINTS);
  clear_64000(anim->spots);
  plot_cloud(anim);
  for (int i = 0; i < SPARKLES; ++i)
    anim->spots[random_below(static_cast<uint16_t>(TOOLKIT_PIXELS))] =
        static_cast<uint8_t>(128 + (lfsr16_next() & 127));
  blur4_bytes(anim->glow, anim->spread);
  blend_buffers(anim->spread, anim->spots, blend_tables[TRAIL_BLEND]);
  uint8_t* trail = anim->spread;
  anim->spread = anim->glow;
  anim->glow = trail;

  // Shading: darker towards the edges, brighter where the trail glows.
  const uint8_t* __restrict v = anim->vignette;
  const uint8_t* __restrict g = anim->glow;
  uint8_t* __restrict l = anim->levels;
  for (uint32_t i = 0; i < TOOLKIT_PIXELS; ++i) {
    const uint32_t sum = uint32_t{v[i]} + g[i];
    l[i] = static_cast<uint8_t>(sum > 255 ? 255 : sum);
  }
  shade_rgbx(anim->levels, anim->level_map);
  if (t < FADE_IN_FRAMES) shade_rgbx_flat(static_cast<uint8_t>(t * 4));
}
