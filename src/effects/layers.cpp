// The seven layer effects, each an ordered list of blit_image rows whose
// positions follow the effect's time T; the comments number the rows in drawing order.
#include "effects/layers.h"

#include <cstddef>

#include "assets/catalogue.h"
#include "effects/blit.h"
#include "show/show.h"

int32_t layer_time[LAYER_EFFECT_COUNT] = {};

namespace {

int32_t C(int32_t a, int32_t n, int32_t p) { return cycle_step(a, n, p); }
int32_t W(int32_t a, int32_t p, int32_t m) { return wave_lookup(a, p, m); }

const ImageRecord* when(int32_t flags, int32_t flag, const ImageRecord* image) {
  return (flags & flag) ? image : nullptr;
}

}  // namespace

// Background pic1 with a shaking left half, noise bars, the face strip and
// the kv0 and kv2 logos; an 80 x 80 window of plain background on top.
int layer_effect0(int32_t, int32_t delta, int32_t flags) {
  const int32_t T = layer_time[0] += delta;
  const BlitRow rows[] = {
      {&img_pic1, BLIT_COPY, 0, 0, 640, 400, 0, 0},                                       // 1
      {&img_pic1, BLIT_COPY, 0, 0, 300, 400, W(T + 40, 2, 5), W(T, 2, 5)},                // 2 shake
      {&img_wavnoize, BLIT_ADD, 0, 300, 640, 800, 0, C(T, 30, 3)},                        // 3
      {&img_myface[C(T, 2, 15)], BLIT_COPY, 0, 0, 640, 100, 0, 0},                        // 4
      {&img_wavnoize, BLIT_XOR, 70, 0, 50, 300, C(T, 30, 3), 100},                        // 5
      {&img_wavnoize, BLIT_COPY, 150 + C(T + 100, 500, 2), 0, 4, 400, C(T, 30, 3), 100},  // 6
      {&img_kv2, BLIT_COPY, 400, 220, -1, -1, 0, 0},                                      // 7
      {&img_kv2, BLIT_XOR, 401 + C(T, 3, 10), 224, -1, -1, 0, 0},                         // 8
      {&img_kv0, BLIT_COPY, 440, 250, -1, -1, 0, 0},                                      // 9
      {&img_tvjunk[C(T, 5, 10)], BLIT_ADD, 400 + wave_image_at(C(T, 1000, 5)) / 2, 50,    // 10
       100, 100, 200, 100},
      {&img_ascii, BLIT_XOR, 0, 350, 640, 50, 0, 100 + C(T, 400, 2)},              // 11
      {&img_ascii, BLIT_XOR, 200, 250, 100, 100, 200, C(T, 400, 2)},               // 12
      {&img_pic1, BLIT_COPY, 400, 0, 80, 80, 400, 0},                              // 13 window
      {when(flags, LAYER_FLAG_ALIEN, &img_alien), BLIT_COPY, W(T + 1010, 5, 640),  // 14
       W(T + 10, 10, 400), -1, -1, 0, 0},
  };
  blit_rows(rows);
  return 0;
}

// Background pic2 with the kv1 logo, noise strips, scrolling text and a
// shading spot; optionally the animated title and the alien as a shadow.
int layer_effect1(int32_t, int32_t delta, int32_t flags) {
  const int32_t T = layer_time[1] += delta;
  const BlitRow rows[] = {
      {&img_pic2, BLIT_COPY, 0, 0, 640, 400, 0, 0},                         // 1
      {&img_kv1, BLIT_COPY, 225, 50, -1, -1, 0, 0},                         // 2
      {&img_junkn[C(T, 3, 10)], BLIT_XOR, 50, 200, 640, 200, 0, 50},        // 3
      {&img_tvjunk[C(T, 5, 10)], BLIT_XOR, 0, 0, 50, 200, 200, 200},        // 4
      {&img_ascii, BLIT_ADD, 300 + C(T, 600, 5), 100, 200, 100, 200, 100},  // 5
      {&img_circle, BLIT_SHADE, 265, 140, -1, -1, 0, 0},                    // 6
      {when(flags, LAYER_FLAG_TITLE, &img_to[C(T, 4, 10)]), BLIT_COPY,      // 7
       450 - C(T, 100, 5), 50, -1, -1, 0, 0},
      {when(flags, LAYER_FLAG_ALIEN, &img_alien), BLIT_SHADE, 5 + W(T + 1010, 5, 640),  // 8
       5 + W(T + 10, 10, 400), -1, -1, 0, 0},
  };
  blit_rows(rows);
  return 0;
}

// Background pic3 with line bands and two faces travelling leftwards, the
// copied one missing its columns 50..99.
int layer_effect2(int32_t, int32_t delta, int32_t flags) {
  const int32_t T = layer_time[2] += delta;
  const ImageRecord* face = &img_myface[C(T, 2, 15)];
  const BlitRow rows[] = {
      {&img_pic3, BLIT_COPY, 0, 0, 640, 400, 0, 0},                                       // 1
      {&img_lines2, BLIT_XOR, 0, 0, 640, 50, C(T, 100, 1), 0},                            // 2
      {&img_lines4, BLIT_SHADE, 0, 50, 400, 30, 0, C(2 * T, 100, 2)},                     // 3
      {&img_lines2, BLIT_XOR, 0, 350, 640, 50, 100 - C(T, 100, 2), 0},                    // 4
      {face, BLIT_XOR, 645 - ((2 * T) % 990), 50, 35, 300, 0, 0},                         // 5
      {&img_ascii, BLIT_XOR, 540, 50, 100, 300, 200, C(T, 400, 2)},                       // 6
      {face, BLIT_COPY, 640 - (T % 990), 25, 50, 350, 0, 0},                              // 7
      {face, BLIT_COPY, 740 - (T % 990), 25, 250, 350, 100, 0},                           // 8
      {when(flags, LAYER_FLAG_ALIEN, &img_alien), BLIT_SHADE, 300 + W(T + 1010, 5, 640),  // 9
       W(T + 10, 10, 400), -1, -1, 0, 0},
  };
  blit_rows(rows);
  return 0;
}

// Background pic4 smeared onto itself, ring bands, a rising TV strip, the
// kv2 logo and two columns of int1 pictures.
int layer_effect3(int32_t, int32_t delta, int32_t) {
  const int32_t T = layer_time[3] += delta;
  const BlitRow rows[] = {
      {&img_pic4, BLIT_COPY, 0, 0, 640, 400, 0, 0},                                   // 1
      {&img_pic4, BLIT_ADD, (T / 10) % 10, 0, 640, 400, 0, 0},                        // 2 smear
      {&img_circles, BLIT_ADD, 0, 0, 640, 50, 200, 400},                              // 3
      {&img_circles, BLIT_XOR, 0, 0, 640, 50, 400 + C(T, 200, 5), 220},               // 4
      {&img_tvjunk[C(T, 5, 10)], BLIT_XOR, 0, 300 - C(T, 300, 10), 200, -1, 200, 0},  // 5
      {&img_kv2, BLIT_COPY, 0, 50, -1, -1, 0, 0},                                     // 6
      {&img_kv2, BLIT_XOR, 2, 51, -1, -1, 0, 0},                                      // 7
      {&img_int1, BLIT_XOR, 540, 50, -1, -1, 0, 0},                                   // 8
      {&img_int1b, BLIT_XOR, 540, -C(T, 50, 4), -1, -1, 0, 0},                        // 9
      {&img_int1, BLIT_XOR, 540, 306, -1, -1, 0, 0},                                  // 10
      {&img_int1b, BLIT_XOR, 540, 256 - C(T, 50, 4), -1, -1, 0, 0},                   // 11
  };
  blit_rows(rows);
  return 0;
}

// Background pic5 juddering right (its first ten columns pinned), rising
// noise, a noise strip, and two unshifted bands laid back over it.
int layer_effect4(int32_t, int32_t delta, int32_t) {
  const int32_t T = layer_time[4] += delta;
  const int32_t band = 300 - W(T, 5, 100);
  const BlitRow rows[] = {
      {&img_pic5, BLIT_COPY, 0, 0, 10, 400, 0, 0},                  // 1
      {&img_pic5, BLIT_COPY, C(T, 20, 6), 0, 640, 400, 0, 0},       // 2 judder
      {&img_wavnoize, BLIT_ADD, 0, -C(T, 100, 2), 640, 100, 0, 0},  // 3
      {&img_junkn[C(T, 3, 10)], BLIT_XOR, 0, 50, 640, 200, 0, 50},  // 4
      {&img_pic5, BLIT_COPY, 0, 100, 640, 50, 0, 100},              // 5 fixed band
      {&img_pic5, BLIT_COPY, 0, band, 640, 50, 0, band},            // 6 wandering band
  };
  blit_rows(rows);
  return 0;
}

// Background pic6 added onto itself, the animated title three times, a
// scrolling line strip and a shaded noise window.
int layer_effect5(int32_t, int32_t delta, int32_t) {
  const int32_t T = layer_time[5] += delta;
  const ImageRecord* title = &img_to[C(T, 4, 10)];
  const BlitRow rows[] = {
      {&img_pic6, BLIT_COPY, 0, 0, 640, 400, 0, 0},                                             // 1
      {&img_pic6, BLIT_ADD, 0, C(T, 20, 5), 640, 400, 0, 0},                                    // 2
      {title, BLIT_COPY, 250, 10, -1, -1, 0, 0},                                                // 3
      {title, BLIT_XOR, 251, 11, -1, -1, C(T, 10, 5), C(T, 10, 5)},                             // 4
      {title, BLIT_ADD, 290, 10, 250, -1, 40, 0},                                               // 5
      {&img_lines1, BLIT_XOR, 0, -C(T, 100, 2), 50, -1, 0, 0},                                  // 6
      {&img_lines1, BLIT_XOR, 0, 400 - C(T, 100, 2), 50, -1, 0, 0},                             // 7
      {&img_wavnoize, BLIT_SHADE, 75, 0, 150, 150 + C(T, 100, 1), C(T, 100, 1), C(T, 100, 1)},  // 8
  };
  blit_rows(rows);
  return 0;
}

namespace {

// Effect 6's grid of noise squares: the picture rows in drawing order, and
// per column its x and the source row base it scrolls from.
constexpr int32_t NOISE_GRID_Y[3] = {175, 75, 275};
struct NoiseGridColumn {
  int32_t x, k;
};
constexpr NoiseGridColumn NOISE_GRID_COLUMNS[6] = {
    {50, 400}, {150, 400}, {250, 390}, {350, 380}, {450, 370}, {550, 360},
};

}  // namespace

// Background pic7 in three wandering bands, a grid of scrolling noise
// squares and two line strips.
int layer_effect6(int32_t, int32_t delta, int32_t) {
  const int32_t T = layer_time[6] += delta;
  const int32_t scroll = C(T, 100, 1);
  BlitRow rows[24] = {
      {&img_pic7, BLIT_COPY, 0, 0, 640, 400, 0, 0},                                             // 1
      {&img_pic7, BLIT_COPY, C(T, 30, 5), W(T, 5, 50), 640, 100, 0, 0},                         // 2
      {&img_pic7, BLIT_COPY, C(T + 100, 20, 4), 150 + W(T + 10000, 8, 50), 640, 100, 0, 150},   // 3
      {&img_pic7, BLIT_COPY, C(T + 1000, 25, 7), 250 + W(T + 6666, 12, 80), 640, 100, 0, 250},  // 4
  };
  int n = 4;
  for (int32_t y : NOISE_GRID_Y)  // 5-22
    for (const NoiseGridColumn& c : NOISE_GRID_COLUMNS)
      rows[n++] = {&img_wavnoize, BLIT_COPY, c.x, y, 50, 50, 0, c.k - scroll};
  rows[n++] = {&img_lines3, BLIT_XOR, 100, 125, 450, 50, 0, 360 - scroll};  // 23
  rows[n++] = {&img_lines2, BLIT_XOR, 100, 225, 450, 50, 0, 360 - scroll};  // 24
  blit_rows(rows);
  return 0;
}

void layer_effect_draw(int32_t phase, int32_t delta, int32_t flags) {
  static constexpr SceneFn EFFECTS[LAYER_EFFECT_COUNT] = {
      layer_effect0, layer_effect1, layer_effect2, layer_effect3, layer_effect4, layer_effect5, layer_effect6,
  };
  EFFECTS[(flags & LAYER_SELECT_MASK) % LAYER_EFFECT_COUNT](phase, delta, flags);
}
