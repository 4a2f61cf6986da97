// The timeline table and its cursor.
#include "show/timeline.h"

#include "effects/layers.h"
#include "effects/scenes.h"
#include "show/clock.h"
#include "show/music.h"

// Positions 4 to 9 repeat one pattern: mask wipes at rows 0 and 16, a band
// wipe at row 48, the parameters walking through the layer pairs.
constexpr TimelineEntry timeline[TIMELINE_ROWS] = {
    {0, 0, scene_band_wipe, 0x20},        // effects 0, 1 with the alien: the opening
    {1, 0, scene_band_wipe, 0x21},        // 1, 2
    {2, 0, scene_mask_wipe, 0x80},        // 0, 1, slow: the beat starts
    {2, 48, layer_effect1, 0x40},         // effect 1 alone with its title
    {3, 0, scene_mask_wipe, 0x81},        // 1, 2, slow: the build
    {4, 0, scene_mask_wipe, 0x02},        // 2, 3
    {4, 16, scene_mask_wipe, 0x83},       // 3, 4
    {4, 48, scene_band_wipe, 0x84},       // 4, 5
    {5, 0, scene_mask_wipe, 0x05},        // 5, 6
    {5, 16, scene_mask_wipe, 0x86},       // 6, 0
    {5, 48, scene_band_wipe, 0x80},       // 0, 1
    {6, 0, scene_mask_wipe, 0x01},        // 1, 2
    {6, 16, scene_mask_wipe, 0xC2},       // 2, 3 with the title flag, slow
    {6, 48, scene_band_wipe, 0x83},       // 3, 4
    {7, 0, scene_mask_wipe, 0x04},        // 4, 5
    {7, 16, scene_mask_wipe, 0x85},       // 5, 6
    {7, 48, scene_band_wipe, 0x86},       // 6, 0
    {8, 0, scene_mask_wipe, 0x00},        // 0, 1
    {8, 16, scene_mask_wipe, 0x81},       // 1, 2
    {8, 48, scene_band_wipe, 0x82},       // 2, 3
    {9, 0, scene_mask_wipe, 0x03},        // 3, 4: the closing roll
    {9, 16, scene_mask_wipe, 0x84},       // 4, 5
    {9, 48, scene_band_wipe, 0x85},       // 5, 6
    {10, 0, scene_title_overlay, 0x86},   // 6, 0 under the closing titles
    {TABLE_END_POSITION, 0, nullptr, 0},  // end row: stops the cursor
};

namespace {

// The cursor walks off the table if the song ever reaches the end row, so
// that row must lie beyond anything the show plays (it stops at 11).
constexpr bool timeline_end_unreachable() {
  for (int i = 0; i + 1 < TIMELINE_ROWS; ++i)
    if (timeline[i].position >= TABLE_END_POSITION) return false;
  return timeline[TIMELINE_ROWS - 1].position == TABLE_END_POSITION && TABLE_END_POSITION > 11 &&
         TABLE_END_POSITION <= 255;
}
static_assert(timeline_end_unreachable(), "only the last row may stand at the end position");

}  // namespace

int timeline_cursor = 0;
SceneFn timeline_scene = nullptr;
int32_t timeline_param = 0;
int32_t timeline_last_clock = 0;

void timeline_advance(int p, int r, int32_t now) {
  // Two separate comparisons, not a lexicographic one: a row at (2, 48)
  // waits for a row 48 in a later position if position 2 never got there.
  // A module that jumps to position 99 or beyond reaches the end row; the
  // cursor parks there instead of walking off the table.
  while (timeline_cursor < TIMELINE_ROWS && p >= timeline[timeline_cursor].position &&
         r >= timeline[timeline_cursor].row) {
    const TimelineEntry& e = timeline[timeline_cursor];
    if (e.scene) timeline_scene = e.scene;
    timeline_param = e.parameter;
    if (e.scene) timeline_scene(0, 0, timeline_param);
    ++timeline_cursor;
  }
  const int32_t delta = now - timeline_last_clock;
  timeline_last_clock = now;
  if (timeline_scene) timeline_scene(1, delta, timeline_param);
}

void timeline_step() {
  const SongPosition pos = music_position();
  const int32_t now = FrameClock.load(std::memory_order_acquire);
  timeline_advance(pos.order & 0xFF, pos.row & 0xFF, now);
}

void timeline_reset() {
  timeline_cursor = 0;
  timeline_scene = nullptr;
  timeline_param = 0;
  timeline_last_clock = 0;
}
