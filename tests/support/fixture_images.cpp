// Fixture pictures for the effects suites: catalogue records pointed at
// generated pixels, a fixture ColourTable, and a per-pixel reference blitter.
#include "support/fixture_images.h"

#include <cstring>
#include <sstream>

#include "assets/catalogue.h"
#include "effects/blit.h"
#include "effects/layers.h"
#include "show/show.h"
#include "support/picture_table.h"

uint8_t fixture_colour(int level, int value) { return static_cast<uint8_t>(value * 3 + level * 5 + 1); }

std::vector<ImageRecord*> catalogue_records() {
  std::vector<ImageRecord*> out;
  for (const PictureRow& row : PICTURE_TABLE) out.push_back(row.record);
  return out;
}

FixtureImages::FixtureImages() {
  // The trio is allocated once per process, as the show does; a second
  // allocation would only leak the first.
  if (main_frame == nullptr) frame_buffers_alloc();
  std::memset(main_frame, 0, FRAME_BYTES);
  std::memset(spare_frame_a, 0, FRAME_BYTES);
  std::memset(spare_frame_b, 0, FRAME_BYTES);
  target_frame = main_frame;
  for (ImageRecord* r : catalogue_records()) *r = ImageRecord{};
  colour_.reset(new uint8_t[COLOUR_TABLE_BYTES]);
  for (int level = 0; level < 256; ++level)
    for (int value = 0; value < 256; ++value) colour_[level * 256 + value] = fixture_colour(level, value);
  colour_table = colour_.get();
}

FixtureImages::~FixtureImages() {
  for (ImageRecord* r : catalogue_records()) *r = ImageRecord{};
  colour_table = nullptr;
  target_frame = main_frame;
}

void FixtureImages::load(ImageRecord& record, int width, int height,
                         const std::function<uint8_t(int x, int y)>& f) {
  blocks_.emplace_back(new uint8_t[static_cast<size_t>(width) * height]);
  uint8_t* p = blocks_.back().get();
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) p[y * width + x] = f(x, y);
  record =
      ImageRecord{IMG_GREY, static_cast<uint16_t>(width), static_cast<uint16_t>(height), p, nullptr, nullptr};
}

void FixtureImages::load_pattern(ImageRecord& record, int width, int height, uint8_t seed) {
  load(record, width, height, [seed](int x, int y) { return static_cast<uint8_t>(x + 37 * y + seed); });
}

void FixtureImages::load_flat(ImageRecord& record, int width, int height, uint8_t value) {
  load(record, width, height, [value](int, int) { return value; });
}

void FixtureImages::load_catalogue() {
  struct Size {
    ImageRecord* record;
    int w, h;
  };
  const Size sizes[] = {
      {&img_junkn[0], 640, 250},  {&img_junkn[1], 640, 250},  {&img_junkn[2], 640, 250},
      {&img_wavnoize, 640, 500},  {&img_myface[0], 400, 400}, {&img_myface[1], 400, 400},
      {&img_kv0, 180, 100},       {&img_kv1, 200, 120},       {&img_kv2, 220, 140},
      {&img_tvjunk[0], 400, 400}, {&img_tvjunk[1], 400, 400}, {&img_tvjunk[2], 400, 400},
      {&img_tvjunk[3], 400, 400}, {&img_tvjunk[4], 400, 400}, {&img_pic1, 640, 400},
      {&img_pic2, 640, 400},      {&img_pic3, 640, 400},      {&img_pic4, 640, 400},
      {&img_pic5, 640, 400},      {&img_pic6, 640, 400},      {&img_pic7, 640, 400},
      {&img_ascii, 640, 560},     {&img_lines1, 64, 400},     {&img_lines2, 740, 410},
      {&img_lines3, 450, 410},    {&img_lines4, 400, 130},    {&img_circle, 110, 120},
      {&img_circles, 1300, 450},  {&img_int1, 256, 256},      {&img_int1b, 256, 256},
      {&img_32lines, 256, 264},   {&img_to[0], 300, 60},      {&img_to[1], 300, 60},
      {&img_to[2], 300, 60},      {&img_to[3], 300, 60},      {&img_titles, 318, 24},
      {&img_tessel, 56, 30},      {&img_alien, 64, 64},       {&img_fade, 640, 400},
  };
  uint8_t seed = 1;
  for (const Size& s : sizes) {
    load_pattern(*s.record, s.w, s.h, seed);
    seed = static_cast<uint8_t>(seed + 29);
  }
  load(img_mapper, 256, 256, [](int x, int) { return static_cast<uint8_t>(x); });
  load(img_mixer, 640, 800, [](int x, int y) { return static_cast<uint8_t>(3 * x + 7 * y + 11); });
}

void reference_blit(uint8_t* frame, int x, int y, int w, int h, const ImageRecord& image, int src_x,
                    int src_y, uint8_t mode) {
  if (w == -1) w = image.width;
  if (h == -1) h = image.height;
  for (int j = 0; j < h; ++j)
    for (int i = 0; i < w; ++i) {
      const int px = x + i, py = y + j, ix = src_x + i, iy = src_y + j;
      if (px < 0 || px >= FRAME_WIDTH || py < 0 || py >= FRAME_HEIGHT) continue;
      if (ix < 0 || ix >= image.width || iy < 0 || iy >= image.height) continue;
      uint8_t& d = frame[py * FRAME_WIDTH + px];
      const int s = image.pixels[iy * image.width + ix];
      switch (mode) {
        case BLIT_COPY:
          d = static_cast<uint8_t>(s);
          break;
        case BLIT_ADD:
          d = static_cast<uint8_t>(d + s > 255 ? 255 : d + s);
          break;
        case BLIT_XOR:
          d = static_cast<uint8_t>(d ^ s);
          break;
        case BLIT_MUL:
          d = static_cast<uint8_t>((d * s) % 256);
          break;
        case BLIT_SHADE:
          d = fixture_colour(s / 2, d);
          break;
        case BLIT_INVERT:
          d = static_cast<uint8_t>(255 - s);
          break;
        default:
          break;
      }
    }
}

const EffectAtTime& effect_at_time(int effect) {
  // Worked out from the effects' tables with the fixture WaveImage, whose
  // byte i is i mod 256, so W(a, p, m) = (m * ((a div p) mod 256)) div 255
  // cut to 8 bits.
  static const EffectAtTime tables[LAYER_EFFECT_COUNT] = {
      // Effect 0 at T = 4677. C(T, 400, 2) = 338 and C(T + 100, 500, 2) = 388 wrap to 82 and 132; the alien's
      // W(T + 1010, 5, 640) = 283 and W(T + 10, 10, 400) = 332 wrap to 27 and 76.
      {0,
       4677,
       {
           {1, &img_pic1, BLIT_COPY, 0, 0, 640, 400, 0, 0, 0},
           {2, &img_pic1, BLIT_COPY, 0, 0, 300, 400, 1, 0, 0},
           {3, &img_wavnoize, BLIT_ADD, 0, 300, 640, 800, 0, 29, 0},
           {4, &img_myface[1], BLIT_COPY, 0, 0, 640, 100, 0, 0, 0},
           {5, &img_wavnoize, BLIT_XOR, 70, 0, 50, 300, 29, 100, 0},
           {6, &img_wavnoize, BLIT_COPY, 282, 0, 4, 400, 29, 100, 0},
           {7, &img_kv2, BLIT_COPY, 400, 220, -1, -1, 0, 0, 0},
           {8, &img_kv2, BLIT_XOR, 403, 224, -1, -1, 0, 0, 0},
           {9, &img_kv0, BLIT_COPY, 440, 250, -1, -1, 0, 0, 0},
           {10, &img_tvjunk[2], BLIT_ADD, 483, 50, 100, 100, 200, 100, 0},
           {11, &img_ascii, BLIT_XOR, 0, 350, 640, 50, 0, 182, 0},
           {12, &img_ascii, BLIT_XOR, 200, 250, 100, 100, 200, 82, 0},
           {13, &img_pic1, BLIT_COPY, 400, 0, 80, 80, 400, 0, 0},
           {14, &img_alien, BLIT_COPY, 27, 76, -1, -1, 0, 0, LAYER_FLAG_ALIEN},
       }},
      // Effect 1 at T = 1777. C(T, 600, 5) = 355 wraps to 99; to[C(T, 4, 10) = 1] at 450 - C(T, 100, 5) =
      // 395.
      {1,
       1777,
       {
           {1, &img_pic2, BLIT_COPY, 0, 0, 640, 400, 0, 0, 0},
           {2, &img_kv1, BLIT_COPY, 225, 50, -1, -1, 0, 0, 0},
           {3, &img_junkn[0], BLIT_XOR, 50, 200, 640, 200, 0, 50, 0},
           {4, &img_tvjunk[2], BLIT_XOR, 0, 0, 50, 200, 200, 200, 0},
           {5, &img_ascii, BLIT_ADD, 399, 100, 200, 100, 200, 100, 0},
           {6, &img_circle, BLIT_SHADE, 265, 140, -1, -1, 0, 0, 0},
           {7, &img_to[1], BLIT_COPY, 395, 50, -1, -1, 0, 0, LAYER_FLAG_TITLE},
           {8, &img_alien, BLIT_SHADE, 117, 28, -1, -1, 0, 0, LAYER_FLAG_ALIEN},
       }},
      // Effect 2 at T = 1555. T mod 990 = 565 and (2T) mod 990 = 140: the faces at 75, 175
      // and 505 (2 x (T mod 990) would put row 5 off the picture); C(T, 400, 2) = 377 wraps to 121.
      {2,
       1555,
       {
           {1, &img_pic3, BLIT_COPY, 0, 0, 640, 400, 0, 0, 0},
           {2, &img_lines2, BLIT_XOR, 0, 0, 640, 50, 55, 0, 0},
           {3, &img_lines4, BLIT_SHADE, 0, 50, 400, 30, 0, 55, 0},
           {4, &img_lines2, BLIT_XOR, 0, 350, 640, 50, 23, 0, 0},
           {5, &img_myface[1], BLIT_XOR, 505, 50, 35, 300, 0, 0, 0},
           {6, &img_ascii, BLIT_XOR, 540, 50, 100, 300, 200, 121, 0},
           {7, &img_myface[1], BLIT_COPY, 75, 25, 50, 350, 0, 0, 0},
           {8, &img_myface[1], BLIT_COPY, 175, 25, 250, 350, 100, 0, 0},
           {9, &img_alien, BLIT_SHADE, 302, 244, -1, -1, 0, 0, LAYER_FLAG_ALIEN},
       }},
      // Effect 3 at T = 2777. C(T, 300, 10) = 277 wraps to 21, so the TV strip starts at row 279; the smear
      // is 7.
      {3,
       2777,
       {
           {1, &img_pic4, BLIT_COPY, 0, 0, 640, 400, 0, 0, 0},
           {2, &img_pic4, BLIT_ADD, 7, 0, 640, 400, 0, 0, 0},
           {3, &img_circles, BLIT_ADD, 0, 0, 640, 50, 200, 400, 0},
           {4, &img_circles, BLIT_XOR, 0, 0, 640, 50, 555, 220, 0},
           {5, &img_tvjunk[2], BLIT_XOR, 0, 279, 200, -1, 200, 0, 0},
           {6, &img_kv2, BLIT_COPY, 0, 50, -1, -1, 0, 0, 0},
           {7, &img_kv2, BLIT_XOR, 2, 51, -1, -1, 0, 0, 0},
           {8, &img_int1, BLIT_XOR, 540, 50, -1, -1, 0, 0, 0},
           {9, &img_int1b, BLIT_XOR, 540, -44, -1, -1, 0, 0, 0},
           {10, &img_int1, BLIT_XOR, 540, 306, -1, -1, 0, 0, 0},
           {11, &img_int1b, BLIT_XOR, 540, 212, -1, -1, 0, 0, 0},
       }},
      // Effect 4 at T = 333. C(T, 20, 6) = 15: picture columns 10..14 keep what the target held.
      {4,
       333,
       {
           {1, &img_pic5, BLIT_COPY, 0, 0, 10, 400, 0, 0, 0},
           {2, &img_pic5, BLIT_COPY, 15, 0, 640, 400, 0, 0, 0},
           {3, &img_wavnoize, BLIT_ADD, 0, -66, 640, 100, 0, 0, 0},
           {4, &img_junkn[0], BLIT_XOR, 0, 50, 640, 200, 0, 50, 0},
           {5, &img_pic5, BLIT_COPY, 0, 100, 640, 50, 0, 100, 0},
           {6, &img_pic5, BLIT_COPY, 0, 275, 640, 50, 0, 275, 0},
       }},
      // Effect 5 at T = 987. C(T, 20, 5) = 17, C(T, 10, 5) = 7, C(T, 100, 2) = 93, C(T, 100, 1) = 87.
      {5,
       987,
       {
           {1, &img_pic6, BLIT_COPY, 0, 0, 640, 400, 0, 0, 0},
           {2, &img_pic6, BLIT_ADD, 0, 17, 640, 400, 0, 0, 0},
           {3, &img_to[2], BLIT_COPY, 250, 10, -1, -1, 0, 0, 0},
           {4, &img_to[2], BLIT_XOR, 251, 11, -1, -1, 7, 7, 0},
           {5, &img_to[2], BLIT_ADD, 290, 10, 250, -1, 40, 0, 0},
           {6, &img_lines1, BLIT_XOR, 0, -93, 50, -1, 0, 0, 0},
           {7, &img_lines1, BLIT_XOR, 0, 307, 50, -1, 0, 0, 0},
           {8, &img_wavnoize, BLIT_SHADE, 75, 0, 150, 237, 87, 87, 0},
       }},
      // Effect 6 at T = 4321. C(T, 100, 1) = 21; bands at (24, 18), (5, 199), (10, 296).
      {6,
       4321,
       {
           {1, &img_pic7, BLIT_COPY, 0, 0, 640, 400, 0, 0, 0},
           {2, &img_pic7, BLIT_COPY, 24, 18, 640, 100, 0, 0, 0},
           {3, &img_pic7, BLIT_COPY, 5, 199, 640, 100, 0, 150, 0},
           {4, &img_pic7, BLIT_COPY, 10, 296, 640, 100, 0, 250, 0},
           {5, &img_wavnoize, BLIT_COPY, 50, 175, 50, 50, 0, 379, 0},
           {6, &img_wavnoize, BLIT_COPY, 150, 175, 50, 50, 0, 379, 0},
           {7, &img_wavnoize, BLIT_COPY, 250, 175, 50, 50, 0, 369, 0},
           {8, &img_wavnoize, BLIT_COPY, 350, 175, 50, 50, 0, 359, 0},
           {9, &img_wavnoize, BLIT_COPY, 450, 175, 50, 50, 0, 349, 0},
           {10, &img_wavnoize, BLIT_COPY, 550, 175, 50, 50, 0, 339, 0},
           {11, &img_wavnoize, BLIT_COPY, 50, 75, 50, 50, 0, 379, 0},
           {12, &img_wavnoize, BLIT_COPY, 150, 75, 50, 50, 0, 379, 0},
           {13, &img_wavnoize, BLIT_COPY, 250, 75, 50, 50, 0, 369, 0},
           {14, &img_wavnoize, BLIT_COPY, 350, 75, 50, 50, 0, 359, 0},
           {15, &img_wavnoize, BLIT_COPY, 450, 75, 50, 50, 0, 349, 0},
           {16, &img_wavnoize, BLIT_COPY, 550, 75, 50, 50, 0, 339, 0},
           {17, &img_wavnoize, BLIT_COPY, 50, 275, 50, 50, 0, 379, 0},
           {18, &img_wavnoize, BLIT_COPY, 150, 275, 50, 50, 0, 379, 0},
           {19, &img_wavnoize, BLIT_COPY, 250, 275, 50, 50, 0, 369, 0},
           {20, &img_wavnoize, BLIT_COPY, 350, 275, 50, 50, 0, 359, 0},
           {21, &img_wavnoize, BLIT_COPY, 450, 275, 50, 50, 0, 349, 0},
           {22, &img_wavnoize, BLIT_COPY, 550, 275, 50, 50, 0, 339, 0},
           {23, &img_lines3, BLIT_XOR, 100, 125, 450, 50, 0, 339, 0},
           {24, &img_lines2, BLIT_XOR, 100, 225, 450, 50, 0, 339, 0},
       }},
  };
  return tables[effect];
}

void expected_layer(uint8_t* frame, const EffectAtTime& e, int32_t flags) {
  for (const ExpectedRow& r : e.rows)
    if (r.only_with == 0 || (flags & r.only_with) != 0)
      reference_blit(frame, r.x, r.y, r.w, r.h, *r.image, r.src_x, r.src_y, r.mode);
}

int frame_differences(const uint8_t* actual, const uint8_t* expected, std::string* first) {
  int count = 0;
  for (uint32_t i = 0; i < FRAME_BYTES; ++i) {
    if (actual[i] == expected[i]) continue;
    if (count++ == 0 && first) {
      std::ostringstream m;
      m << "first difference at (" << i % FRAME_WIDTH << ", " << i / FRAME_WIDTH << "): got "
        << int(actual[i]) << ", expected " << int(expected[i]);
      *first = m.str();
    }
  }
  return count;
}
