// The show's own logic: the timeline's cursor and scene calls, the fade
// track's level arithmetic and what fade_apply does.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <vector>

#include "assets/archive.h"
#include "assets/catalogue.h"
#include "effects/layers.h"
#include "effects/scenes.h"
#include "platform/pc/card.h"
#include "show/fade.h"
#include "show/music.h"
#include "show/show.h"
#include "show/timeline.h"
#include "support/child.h"
#include "support/fixture_data.h"

namespace {

// The fixture archive loaded once into the catalogue, so that the real
// scenes can run behind the timeline.
class ShowLogic : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    static TempDir dir;
    write_fixture_archive(dir.file("kv.dat"));
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    ASSERT_EQ(chdir(dir.path().c_str()), 0);
    frame_buffers_alloc();
    archive_open();
    load_tables();
    load_images();
    ASSERT_EQ(chdir(cwd), 0);
    pc_install_default_card();
  }
  void SetUp() override {
    timeline_reset();
    fade_reset();
    effects_reset_state();
  }
};

// Plays the song forward row by row (64-row patterns) up to (p, r), all at
// clock now, as the frame loop would see it.
template <typename Advance>
void walk_to(Advance advance, int p, int r, int32_t now) {
  for (int pos = 0; pos <= p; ++pos)
    for (int row = 0; row <= (pos == p ? r : 63); ++row) advance(pos, row, now);
}

TEST_F(ShowLogic, TimelineRowsNeedBothPositionAndRow) {
  timeline_advance(2, 40, 0);  // rows (0,0), (1,0), (2,0)
  EXPECT_EQ(timeline_cursor, 3);
  EXPECT_EQ(timeline_scene, &scene_mask_wipe);
  EXPECT_EQ(timeline_param, 0x80);
  // Position 3 row 0 is not (2, 48): row 0 < 48, and (3, 0) waits behind it.
  timeline_advance(3, 0, 0);
  EXPECT_EQ(timeline_cursor, 3);
  EXPECT_EQ(timeline_param, 0x80);
  // A later row 48 reaches both in one frame; the last one stays current.
  timeline_advance(3, 48, 0);
  EXPECT_EQ(timeline_cursor, 5);
  EXPECT_EQ(timeline_scene, &scene_mask_wipe);
  EXPECT_EQ(timeline_param, 0x81);
}

TEST_F(ShowLogic, StartCallComesBeforeTheFrameCallWithDeltaZero) {
  timeline_advance(1, 0, 90);  // band wipes; the mask wipe has not started
  mask_wipe_time = 1000;
  mask_wipe_level = 1000;
  timeline_advance(2, 0, 100);
  // The start call reset the scene, then the frame call added delta 10.
  EXPECT_EQ(mask_wipe_time, 10);
  EXPECT_EQ(mask_wipe_level, 10);  // slow flag: one level per tick
}

TEST_F(ShowLogic, FirstDeltaIsTheClockItselfAndLaterDeltasAreDifferences) {
  timeline_advance(0, 0, 7);
  EXPECT_EQ(band_wipe_time, 7);
  timeline_advance(0, 1, 7);
  EXPECT_EQ(band_wipe_time, 7);  // a frame shorter than a clock unit: delta 0
  timeline_advance(0, 2, 12);
  EXPECT_EQ(band_wipe_time, 12);
  EXPECT_EQ(timeline_last_clock, 12);
}

TEST_F(ShowLogic, SeveralRowsInOneFrameLeaveTheLastCurrent) {
  timeline_advance(2, 60, 0);  // rows (0,0), (1,0), (2,0) and (2,48) at once
  EXPECT_EQ(timeline_cursor, 4);
  EXPECT_EQ(timeline_scene, &layer_effect1);
  EXPECT_EQ(timeline_param, 0x40);
  timeline_reset();
  walk_to(timeline_advance, 4, 20, 0);
  EXPECT_EQ(timeline_cursor, 7);
  EXPECT_EQ(timeline_scene, &scene_mask_wipe);
  EXPECT_EQ(timeline_param, 0x83);
  walk_to(timeline_advance, 10, 63, 0);
  EXPECT_EQ(timeline_scene, &scene_title_overlay);
  EXPECT_EQ(timeline_param, 0x86);
  EXPECT_EQ(timeline_cursor, TIMELINE_ROWS - 1);  // waiting on the end row
}

TEST_F(ShowLogic, CursorNeverLeavesTheTableEvenPastTheEndPosition) {
  timeline_advance(200, 200, 0);
  EXPECT_EQ(timeline_cursor, TIMELINE_ROWS);
  EXPECT_EQ(timeline_scene, &scene_title_overlay);  // the end row names no scene
  EXPECT_EQ(timeline_param, 0);
  timeline_advance(255, 255, 1);
  EXPECT_EQ(timeline_cursor, TIMELINE_ROWS);
  fade_advance(255, 255, 0);
  EXPECT_EQ(fade_cursor, FADE_TRACK_ROWS);
  EXPECT_EQ(fade_level, 0);  // the end row's own level
  EXPECT_EQ(fade_mode, FADE_BRIGHTNESS);
}

struct LevelCase {
  const char* what;
  int p, r;         // where the row was reached (at clock 0)
  int32_t elapsed;  // clock units later
  int32_t level;
  int32_t mode;
};

TEST_F(ShowLogic, FadeLevelsFollowTheTrack) {
  const LevelCase cases[] = {
      {"open: first frame all black", 0, 0, 0, 0, FADE_WIPE_FROM},
      {"open: elapsed 1", 0, 0, 1, 3, FADE_WIPE_FROM},
      {"open: done", 0, 0, 64, 255, FADE_WIPE_FROM},
      {"close: elapsed 47", 0, 56, 47, 6, FADE_WIPE_ABOVE},
      {"close: elapsed 48", 0, 56, 48, 0, FADE_WIPE_ABOVE},
      {"strong flash: elapsed 1 truncates toward zero", 3, 46, 1, 248, FADE_BRIGHTNESS},
      {"strong flash: elapsed 16", 3, 46, 16, 128, FADE_BRIGHTNESS},
      {"strong flash: elapsed 17", 3, 46, 17, 128, FADE_BRIGHTNESS},
      {"light flash: elapsed 4", 3, 44, 4, 160, FADE_BRIGHTNESS},
      {"final close: elapsed 45", 10, 45, 45, 128, FADE_WIPE_FROM},
  };
  for (const LevelCase& c : cases) {
    fade_reset();
    walk_to(fade_advance, c.p, c.r, 0);
    fade_advance(c.p, c.r, c.elapsed);
    EXPECT_EQ(fade_level, c.level) << c.what;
    EXPECT_EQ(fade_mode, c.mode) << c.what;
  }
}

TEST_F(ShowLogic, RowSixtyOneHoldsBackRowSixtyAndBothShareTheStartClock) {
  walk_to(fade_advance, 3, 54, 0);
  EXPECT_EQ(fade_cursor, 9);
  fade_advance(3, 60, 5);
  EXPECT_EQ(fade_cursor, 9);   // (3, 60) waits behind (3, 61)
  EXPECT_EQ(fade_level, 152);  // still the light flash of (3, 54)
  fade_advance(3, 61, 20);
  EXPECT_EQ(fade_cursor, 11);
  EXPECT_EQ(fade_start_clock, 20);
  EXPECT_EQ(fade_level, 192);  // the light flash of (3, 60) is the one that runs
  fade_advance(3, 61, 24);
  EXPECT_EQ(fade_level, 160);
}

TEST_F(ShowLogic, BrightnessLoadsTheBasePaletteAtLevel128AndTheTableOtherwise) {
  base_palette_fill();
  fade_mode = FADE_BRIGHTNESS;
  fade_level = 129;
  fade_apply();
  uint8_t rgb[3];
  for (int i : {0, 3, 4, 100, 255}) {
    card_dac_entry(i, rgb);
    const uint8_t want = colour_table[129 * 256 + 4 * (i >> 2)] >> 2;
    EXPECT_EQ(rgb[0], want) << i;
    EXPECT_EQ(rgb[2], want) << i;
  }
  fade_level = 128;
  fade_apply();
  for (int i : {0, 3, 4, 100, 252, 255}) {
    card_dac_entry(i, rgb);
    EXPECT_EQ(rgb[1], i >> 2) << i;
  }
}

// Every mask value from 0 to 255 on every row, so that each level meets
// pixels equal to it, the one place where `>` and `>=` differ.
TEST_F(ShowLogic, WipesCompareTheMaskWithTheLevel) {
  std::vector<uint8_t> mask(FRAME_BYTES);
  for (uint32_t i = 0; i < FRAME_BYTES; ++i) mask[i] = static_cast<uint8_t>(i + i / FRAME_WIDTH);
  uint8_t* const fixture_mask = img_fade.pixels;
  img_fade.pixels = mask.data();
  struct WipeCase {
    int32_t mode, level;
  } cases[] = {{FADE_WIPE_ABOVE, 100},
               {FADE_WIPE_ABOVE, 0},
               {FADE_WIPE_ABOVE, 1},
               {FADE_WIPE_ABOVE, 254},
               {FADE_WIPE_ABOVE, 255},
               {FADE_WIPE_ABOVE, -3},
               {FADE_WIPE_FROM, 100},
               {FADE_WIPE_FROM, 0},
               {FADE_WIPE_FROM, 1},
               {FADE_WIPE_FROM, 255},
               {FADE_WIPE_FROM, 256},
               {FADE_WIPE_FROM, -3},
               {7, 100}};
  for (const WipeCase& c : cases) {
    std::memset(target_frame, 77, FRAME_BYTES);
    fade_mode = c.mode;
    fade_level = c.level;
    fade_apply();
    int wrong = 0;
    for (uint32_t i = 0; i < FRAME_BYTES; ++i) {
      bool black = false;
      if (c.mode == FADE_WIPE_ABOVE) black = mask[i] > c.level;
      if (c.mode == FADE_WIPE_FROM) black = mask[i] >= c.level;
      if (target_frame[i] != (black ? 0 : 77) && wrong++ == 0)
        ADD_FAILURE() << "mode " << c.mode << " level " << c.level << ": pixel " << i << " of mask value "
                      << int(mask[i]) << " is " << int(target_frame[i]);
    }
    EXPECT_EQ(wrong, 0) << "mode " << c.mode << " level " << c.level;
  }
  img_fade.pixels = fixture_mask;
}

}  // namespace
