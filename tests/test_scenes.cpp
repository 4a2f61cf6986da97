// Tests of the scene compositors: whole frames against the layer tables and
// the mix rule, level growth and wrap, the mask stride, target_frame kept.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "assets/catalogue.h"
#include "effects/blit.h"
#include "effects/layers.h"
#include "effects/scenes.h"
#include "show/show.h"
#include "support/fixture_images.h"

namespace {

using Frame = std::vector<uint8_t>;

// The mix rule written out plainly: pixel (i, j) shows the first layer where
// MaskImage[offset + j * stride + i] > level, else the second.
Frame reference_mix(const Frame& first, const Frame& second, int offset, int stride, int level) {
  Frame out(FRAME_BYTES);
  for (int j = 0; j < FRAME_HEIGHT; ++j)
    for (int i = 0; i < FRAME_WIDTH; ++i) {
      const int m = img_mixer.pixels[offset + j * stride + i];
      out[j * FRAME_WIDTH + i] = m > level ? first[j * FRAME_WIDTH + i] : second[j * FRAME_WIDTH + i];
    }
  return out;
}

Frame layer_from_table(int effect, int32_t flags) {
  Frame f(FRAME_BYTES, 0);  // the spare frames start out zeroed
  expected_layer(f.data(), effect_at_time(effect), flags);
  return f;
}

void expect_frame(const uint8_t* actual, const Frame& expected, const std::string& what) {
  std::string first;
  EXPECT_EQ(frame_differences(actual, expected.data(), &first), 0) << what << ": " << first;
}

// One frame call of a two-layer scene, with the scene's state set so that its
// time after adding delta gives the offset stated here, worked out by hand.
struct SceneFrameCase {
  const char* name;
  SceneFn scene;
  int32_t param, delta;
  int32_t* time;       // mask_wipe_time or band_wipe_time
  int32_t time_after;  // the scene's time after the call
  int32_t* level;
  int32_t level_before, level_after;
  int offset, stride;     // mask offset = cycle_step(time_after, ...) and row stride
  int32_t overlay_after;  // overlay_time after the call (title overlay only)
};

void PrintTo(const SceneFrameCase& c, std::ostream* os) { *os << c.name; }

class SceneFrame : public ::testing::TestWithParam<SceneFrameCase> {};

TEST_P(SceneFrame, MatchesTheTablesPixelForPixel) {
  const SceneFrameCase& c = GetParam();
  FixtureImages fx;
  fx.load_catalogue();
  effects_reset_state();
  const int first_effect = (c.param & 0x1F) % 7;
  const int second_effect = ((c.param + 1) & 0x1F) % 7;
  layer_time[first_effect] = effect_at_time(first_effect).T - c.delta;
  layer_time[second_effect] = effect_at_time(second_effect).T - c.delta;
  *c.time = c.time_after - c.delta;
  *c.level = c.level_before;
  overlay_time = c.overlay_after - c.delta;

  c.scene(1, c.delta, c.param);

  const Frame first = layer_from_table(first_effect, c.param);
  const Frame second = layer_from_table(second_effect, c.param + 1);
  expect_frame(spare_frame_b, first, std::string(c.name) + ", first layer in spare_frame_b");
  expect_frame(spare_frame_a, second, std::string(c.name) + ", second layer in spare_frame_a");
  Frame expected = reference_mix(first, second, c.offset, c.stride, c.level_before);
  if (c.scene == scene_title_overlay) {
    // The closing block at A = 345: C(A, 10, 30) = 1, C(A, 8, 4) = 6.
    uint8_t* e = expected.data();
    reference_blit(e, 160, 40, 320, 320, img_wavnoize, 0, 1, BLIT_COPY);
    reference_blit(e, 165, 45, 310, 310, img_wavnoize, 5, 6, BLIT_XOR);
    reference_blit(e, 192, 72, -1, -1, img_int1, 0, 0, BLIT_COPY);
    reference_blit(e, 192, 72, 256, 256, img_32lines, 0, 6, BLIT_XOR);
    reference_blit(e, 232, 54, -1, -1, img_kv1, 0, 0, BLIT_INVERT);
    reference_blit(e, 292, 335, -1, -1, img_tessel, 0, 0, BLIT_INVERT);
    reference_blit(e, 161, 370, -1, -1, img_titles, 0, 0, BLIT_COPY);
    reference_blit(e, 161, 376, -1, -1, img_titles, 0, 0, BLIT_INVERT);
  }
  expect_frame(main_frame, expected, c.name);
  EXPECT_EQ(target_frame, main_frame);
  EXPECT_EQ(*c.time, c.time_after);
  EXPECT_EQ(*c.level, c.level_after);
  EXPECT_EQ(layer_time[first_effect], effect_at_time(first_effect).T);
  EXPECT_EQ(layer_time[second_effect], effect_at_time(second_effect).T);
}

INSTANTIATE_TEST_SUITE_P(Scenes, SceneFrame,
                         ::testing::Values(
                             // Effects 5 and 6; time 7000 gives (7000 mod 6400) div 10 = 60.
                             SceneFrameCase{"mask wipe 0x05", scene_mask_wipe, 0x05, 4, &mask_wipe_time, 7000,
                                            &mask_wipe_level, 100, 108, 60, 640, 0},
                             // Effect 2 with flags 0xC2 (no alien), effect 3 with 0xC3; slow: every
                             // second mask row and one level step per tick; 555 cuts to 43.
                             SceneFrameCase{"mask wipe 0xC2", scene_mask_wipe, 0xC2, 2, &mask_wipe_time, 5555,
                                            &mask_wipe_level, 200, 202, 43, 1280, 0},
                             // Effects 0 and 1, both with the alien; time 1400 gives 700, cut to 188;
                             // every row reads the same 640 mask values.
                             SceneFrameCase{"band wipe 0x20", scene_band_wipe, 0x20, 5, &band_wipe_time, 1400,
                                            &band_wipe_level, 77, 87, 188, 0, 0},
                             // Effect 6, then effect 0 with flags 0x87: no alien. Level (250 + 6)
                             // mod 255 = 1; time 2000 gives 1000, cut to 232.
                             SceneFrameCase{"title overlay 0x86", scene_title_overlay, 0x86, 3,
                                            &band_wipe_time, 2000, &band_wipe_level, 250, 1, 232, 0, 345}));

// Flat layers: effect 0 draws all 10 (pic1), effect 1 all 20 (pic2); with
// nothing else loaded a mixed pixel tells which layer it came from.
void load_flat_layers(FixtureImages& fx) {
  fx.load_flat(img_pic1, 640, 400, 10);
  fx.load_flat(img_pic2, 640, 400, 20);
  fx.load(img_mixer, 640, 800, [](int x, int y) { return static_cast<uint8_t>(3 * x + 7 * y + 11); });
}

int count_value(const uint8_t* frame, uint8_t v) {
  int n = 0;
  for (uint32_t i = 0; i < FRAME_BYTES; ++i) n += frame[i] == v;
  return n;
}

TEST(SceneMaskWipe, StartCallResetsAndShowsTheSecondLayerOnlyWhereTheMaskIsZero) {
  FixtureImages fx;
  load_flat_layers(fx);
  effects_reset_state();
  mask_wipe_time = 999;
  mask_wipe_level = 500;
  scene_mask_wipe(0, 0, 0x00);
  EXPECT_EQ(mask_wipe_time, 0);
  EXPECT_EQ(mask_wipe_level, 0);
  const Frame first(FRAME_BYTES, 10), second(FRAME_BYTES, 20);
  expect_frame(main_frame, reference_mix(first, second, 0, 640, 0), "level 0");
  EXPECT_GT(count_value(main_frame, 20), 0);
  EXPECT_GT(count_value(main_frame, 10), count_value(main_frame, 20));
}

// With one tick per frame the level grows by 2 (by 1 when slow): the frame
// call mixing at level 254 still shows the first layer where the mask is
// 255, the next is entirely the second layer.
TEST(SceneMaskWipe, LevelGrowthWithAndWithoutSlow) {
  for (const int32_t param : {0x00, 0x80}) {
    FixtureImages fx;
    load_flat_layers(fx);
    effects_reset_state();
    const int frames_to_full = param & SCENE_FLAG_SLOW ? 255 : 128;
    scene_mask_wipe(0, 0, param);
    for (int k = 1; k < frames_to_full; ++k) scene_mask_wipe(1, 1, param);
    EXPECT_EQ(mask_wipe_level, 254) << param;
    scene_mask_wipe(1, 1, param);
    EXPECT_GT(count_value(main_frame, 10), 0) << param;
    EXPECT_EQ(mask_wipe_level, param & SCENE_FLAG_SLOW ? 255 : 256);
    scene_mask_wipe(1, 1, param);
    EXPECT_EQ(count_value(main_frame, 20), int(FRAME_BYTES)) << param;
    EXPECT_EQ(mask_wipe_time, frames_to_full + 1);
  }
}

// The level is compared as an integer: below 0 every pixel shows the first
// layer, from 255 on every pixel the second, whatever the mask holds.
TEST(SceneMaskWipe, LevelsOutsideTheByteRangeCompareExactly) {
  struct Case {
    int32_t level;
    int first_pixels;  // -1: compare with the reference mix
  };
  const Case cases[] = {
      {-1, int(FRAME_BYTES)}, {-1000, int(FRAME_BYTES)}, {255, 0}, {70000, 0}, {254, -1}, {0, -1}};
  for (const Case& c : cases) {
    FixtureImages fx;
    load_flat_layers(fx);
    fx.load_flat(img_mixer, 640, 800, 255);
    img_mixer.pixels[640 * 3 + 5] = 0;
    effects_reset_state();
    mask_wipe_level = c.level;
    scene_mask_wipe(1, 0, 0x00);
    if (c.first_pixels >= 0) {
      EXPECT_EQ(count_value(main_frame, 10), c.first_pixels) << c.level;
    } else {
      const Frame first(FRAME_BYTES, 10), second(FRAME_BYTES, 20);
      expect_frame(main_frame, reference_mix(first, second, 0, 640, c.level), std::to_string(c.level));
    }
  }
}

// A mask picture that holds fewer values than a frame reads counts the
// missing ones as 0 instead of reading past its pixels.
TEST(SceneMaskWipe, ShortMaskCountsMissingValuesAsZero) {
  FixtureImages fx;
  load_flat_layers(fx);
  fx.load_flat(img_mixer, 640, 3, 255);
  effects_reset_state();
  mask_wipe_time = 440;  // offset 44: row 2 still holds 1920 - 44 - 1280 = 596 values
  scene_mask_wipe(1, 0, 0x00);
  EXPECT_EQ(main_frame[0], 10);
  EXPECT_EQ(main_frame[FRAME_WIDTH + 639], 10);
  EXPECT_EQ(main_frame[2 * FRAME_WIDTH + 595], 10);
  EXPECT_EQ(main_frame[2 * FRAME_WIDTH + 596], 20);
  EXPECT_EQ(count_value(main_frame, 10), 640 + 640 + 596);

  img_mixer = ImageRecord{};
  scene_mask_wipe(1, 0, 0x80);
  EXPECT_EQ(count_value(main_frame, 20), int(FRAME_BYTES));
}

TEST(SceneBandWipe, LevelWrapsModulo255) {
  struct Case {
    int32_t level, delta, next;
  };
  const Case cases[] = {{0, 128, 1}, {254, 1, 1}, {253, 1, 0}, {0, 0, 0}, {100, 77, 254}, {200, 1000, 160}};
  FixtureImages fx;
  load_flat_layers(fx);
  for (const Case& c : cases) {
    effects_reset_state();
    band_wipe_level = c.level;
    scene_band_wipe(1, c.delta, 0x80);
    EXPECT_EQ(band_wipe_level, c.next) << c.level << " + 2 x " << c.delta;
  }
  // One tick per frame: 0, 2, ..., 254, 1, 3, ..., 253 and back to 0 after
  // 255 frames, each level once.
  effects_reset_state();
  std::vector<int> seen(255, 0);
  scene_band_wipe(0, 0, 0x00);
  for (int k = 0; k < 255; ++k) {
    ++seen[band_wipe_level];
    scene_band_wipe(1, 1, 0x00);
  }
  EXPECT_EQ(band_wipe_level, 0);
  for (int v = 0; v < 255; ++v) EXPECT_EQ(seen[v], 1) << v;
}

TEST(SceneBandWipe, EveryRowUsesTheSameMaskValues) {
  FixtureImages fx;
  load_flat_layers(fx);
  effects_reset_state();
  band_wipe_time = 37;  // 38 after the call: offset 19
  band_wipe_level = 128;
  scene_band_wipe(1, 1, 0x80);  // SCENE_FLAG_SLOW changes nothing here
  const Frame first(FRAME_BYTES, 10), second(FRAME_BYTES, 20);
  expect_frame(main_frame, reference_mix(first, second, 19, 0, 128), "offset 19");
  EXPECT_EQ(band_wipe_level, 130);
}

TEST(SceneTitleOverlay, StartResetsItsTimeAndTheBandWipe) {
  FixtureImages fx;
  load_flat_layers(fx);
  effects_reset_state();
  overlay_time = band_wipe_time = band_wipe_level = 50;
  scene_title_overlay(0, 0, 0x86);
  EXPECT_EQ(overlay_time, 0);
  EXPECT_EQ(band_wipe_time, 0);
  EXPECT_EQ(band_wipe_level, 0);
  scene_title_overlay(1, 4, 0x86);
  EXPECT_EQ(overlay_time, 4);
  EXPECT_EQ(band_wipe_time, 4);
  EXPECT_EQ(band_wipe_level, 8);
}

// Rows 1 and 2 leave a 5-pixel noise frame around a zero interior wherever
// the noise image covers the source rectangle.
TEST(SceneTitleOverlay, NoisePanelInteriorIsZero) {
  for (const int32_t time : {0, 29, 30, 299, 345}) {
    FixtureImages fx;
    fx.load_pattern(img_wavnoize, 640, 500, 99);
    load_flat_layers(fx);
    effects_reset_state();
    overlay_time = time;
    scene_title_overlay(1, 0, 0x86);
    const int noise_y = (time % 300) / 30;
    int nonzero = 0;
    for (int y = 45; y < 355; ++y)
      for (int x = 165; x < 475; ++x) nonzero += main_frame[y * FRAME_WIDTH + x] != 0;
    EXPECT_EQ(nonzero, 0) << time;
    EXPECT_EQ(main_frame[40 * FRAME_WIDTH + 160], img_wavnoize.pixels[noise_y * 640]) << time;
    EXPECT_EQ(main_frame[359 * FRAME_WIDTH + 479], img_wavnoize.pixels[(noise_y + 319) * 640 + 319]) << time;
  }
}

// Every scene writes through the target_frame it was called with and leaves
// it pointing there.
TEST(SceneTarget, WritesWhereTargetPointsAndRestoresIt) {
  const SceneFn scenes[] = {scene_mask_wipe, scene_band_wipe, scene_title_overlay};
  for (const SceneFn scene : scenes) {
    FixtureImages fx;
    load_flat_layers(fx);
    effects_reset_state();
    Frame elsewhere(FRAME_BYTES, 0);
    target_frame = elsewhere.data();
    scene(0, 0, 0x00);
    scene(1, 1, 0x00);
    EXPECT_EQ(target_frame, elsewhere.data());
    EXPECT_EQ(count_value(main_frame, 0), int(FRAME_BYTES));
    EXPECT_GT(count_value(elsewhere.data(), 10) + count_value(elsewhere.data(), 20), 200000);
    target_frame = main_frame;
  }
}

}  // namespace
