// Tests of the seven layer effects: each collage drawn from fixture pictures
// matches its table row for row, with the flags, selector and time rules.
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

constexpr uint8_t FILL = 0x5A;

// Which rows of e's table contain picture pixel (x, y); for failure messages.
std::string rows_at(const EffectAtTime& e, int32_t flags, int x, int y) {
  std::string s;
  for (const ExpectedRow& r : e.rows) {
    if (r.only_with != 0 && (flags & r.only_with) == 0) continue;
    const int w = r.w == -1 ? r.image->width : r.w;
    const int h = r.h == -1 ? r.image->height : r.h;
    if (x >= r.x && x < r.x + w && y >= r.y && y < r.y + h) {
      s += ' ';
      s += std::to_string(r.number);
    }
  }
  return s.empty() ? " none" : s;
}

struct CollageCase {
  int32_t flags;  // selects the effect as (flags & 0x1F) mod 7
  int32_t delta;  // added to the effect's time before it draws
};

void PrintTo(const CollageCase& c, std::ostream* os) {
  *os << "flags 0x" << std::hex << c.flags << std::dec << " delta " << c.delta;
}

class LayerCollage : public ::testing::TestWithParam<CollageCase> {};

TEST_P(LayerCollage, MatchesItsTableAtTheChosenTime) {
  const CollageCase& c = GetParam();
  const int effect = (c.flags & 0x1F) % 7;
  const EffectAtTime& table = effect_at_time(effect);
  FixtureImages fx;
  fx.load_catalogue();
  effects_reset_state();
  layer_time[effect] = table.T - c.delta;
  std::memset(target_frame, FILL, FRAME_BYTES);

  layer_effect_draw(1, c.delta, c.flags);

  std::vector<uint8_t> expected(FRAME_BYTES, FILL);
  expected_layer(expected.data(), table, c.flags);
  std::string first;
  const int differences = frame_differences(target_frame, expected.data(), &first);
  EXPECT_EQ(differences, 0) << "effect " << effect << " flags " << c.flags << ": " << first;
  if (differences) {
    for (uint32_t i = 0; i < FRAME_BYTES; ++i)
      if (target_frame[i] != expected[i]) {
        ADD_FAILURE() << "rows covering that pixel:"
                      << rows_at(table, c.flags, int(i % FRAME_WIDTH), int(i / FRAME_WIDTH));
        break;
      }
  }
  for (int k = 0; k < 7; ++k)
    EXPECT_EQ(layer_time[k], k == effect ? table.T : 0) << "layer_time[" << k << "]";
  EXPECT_EQ(target_frame, main_frame);
}

INSTANTIATE_TEST_SUITE_P(Effects, LayerCollage,
                         ::testing::Values(CollageCase{0x27, 3},  // selector 7 is effect 0; with the alien
                                           CollageCase{0x87,
                                                       0},  // effect 0 without the alien; delta 0 keeps T
                                           CollageCase{0x00, 50},   // effect 0, plain
                                           CollageCase{0x61, 2},    // effect 1 with the title and the alien
                                           CollageCase{0x01, 1},    // effect 1 with neither
                                           CollageCase{0x41, 1},    // effect 1 with the title only
                                           CollageCase{0x22, 4},    // effect 2 with the alien
                                           CollageCase{0x09, 4},    // selector 9 is effect 2
                                           CollageCase{0x1F, 5},    // selector 31 is effect 3
                                           CollageCase{0x7F, 5},    // effect 3 ignores the flag bits
                                           CollageCase{0xE4, 6},    // effect 4 ignores the flag bits
                                           CollageCase{0x05, 7},    // effect 5
                                           CollageCase{0x65, 7},    // effect 5 ignores the flag bits
                                           CollageCase{0x86, 8}));  // effect 6

// Effect 4 with its background shifted by 15 leaves picture columns 10..14
// as the target held them where no later row draws (rows 325..399).
TEST(LayerEffect4, ColumnsBehindTheJudderKeepTheTarget) {
  FixtureImages fx;
  fx.load_catalogue();
  effects_reset_state();
  layer_time[4] = 333;  // C(333, 20, 6) = 15
  std::memset(target_frame, FILL, FRAME_BYTES);
  layer_effect4(1, 0, 4);
  const int y = 360;
  const uint8_t* row = target_frame + y * FRAME_WIDTH;
  const uint8_t* pic = img_pic5.pixels + y * img_pic5.width;
  EXPECT_EQ(row[9], pic[9]);  // row 1: columns 0..9 unshifted
  for (int x = 10; x < 15; ++x) EXPECT_EQ(row[x], FILL) << x;
  EXPECT_EQ(row[15], pic[0]);  // row 2: the background from column 15 on
  EXPECT_EQ(row[639], pic[624]);
}

// At T = 0 the three face rows of effect 2 all lie right of the picture
// (x = 645, 640, 740): with only the face loaded nothing is drawn.
TEST(LayerEffect2, FacesStartOffThePicture) {
  FixtureImages fx;
  fx.load_pattern(img_myface[0], 400, 400, 3);
  fx.load_pattern(img_myface[1], 400, 400, 4);
  effects_reset_state();
  std::memset(target_frame, FILL, FRAME_BYTES);
  layer_effect2(0, 0, 2);
  std::vector<uint8_t> untouched(FRAME_BYTES, FILL);
  EXPECT_EQ(frame_differences(target_frame, untouched.data()), 0);
  // Three ticks later row 7 shows the face's columns 0..2 at x = 637.
  layer_effect2(1, 3, 2);
  EXPECT_EQ(target_frame[30 * FRAME_WIDTH + 637], img_myface[0].pixels[5 * 400 + 0]);
  EXPECT_EQ(target_frame[30 * FRAME_WIDTH + 636], FILL);
}

// Each effect keeps its own accumulator; nothing but its own calls moves it,
// and a call adds its delta before drawing.
TEST(LayerTime, OnlyTheDrawnEffectAdvances) {
  FixtureImages fx;
  effects_reset_state();
  layer_effect_draw(0, 5, 3);
  layer_effect_draw(1, 7, 3);
  layer_effect_draw(1, 2, 0x0A);  // 10 mod 7 = 3
  layer_effect_draw(1, 4, 6);
  layer_effect1(1, 9, 0x40);
  const int32_t expected[7] = {0, 9, 0, 14, 0, 0, 4};
  for (int k = 0; k < 7; ++k) EXPECT_EQ(layer_time[k], expected[k]) << k;
}

// Layer effect 1 runs as a scene of its own through the scene callback type,
// drawing straight into target_frame.
TEST(LayerEffect1, RunsAsAScene) {
  FixtureImages fx;
  fx.load_flat(img_pic2, 640, 400, 77);
  effects_reset_state();
  const SceneFn scene = layer_effect1;
  scene(0, 0, 0x40);
  scene(1, 3, 0x40);
  EXPECT_EQ(main_frame[0], 77);
  EXPECT_EQ(main_frame[FRAME_BYTES - 1], 77);
  EXPECT_EQ(layer_time[1], 3);
  EXPECT_EQ(target_frame, main_frame);
}

}  // namespace
