// The fade track and its two halves: the level each frame, and what the level
// does to the palette or the picture.
#include "show/fade.h"

#include "assets/catalogue.h"
#include "display/palette.h"
#include "platform/base/hot_loops.h"
#include "show/clock.h"
#include "show/music.h"
#include "show/show.h"
#include "show/timeline.h"

namespace {

// A light flash on a beat and a strong one on an accent: from a bright
// ColourTable row back to the plain palette.
constexpr FadeEntry light(int32_t position, int32_t row) {
  return {position, row, 192, 128, 8, FADE_BRIGHTNESS};
}
constexpr FadeEntry strong(int32_t position, int32_t row) {
  return {position, row, 255, 128, 16, FADE_BRIGHTNESS};
}

}  // namespace

constexpr FadeEntry fade_track[FADE_TRACK_ROWS] = {
    {0, 0, 0, 255, 64, FADE_WIPE_FROM},     // open from black
    {0, 56, 254, 0, 48, FADE_WIPE_ABOVE},   // close again
    {1, 0, 0, 255, 48, FADE_WIPE_ABOVE},    // reopen
    {2, 0, 192, 128, 64, FADE_BRIGHTNESS},  // the beat starts
    // position 3: the build (61 stands before 60, holding it back)
    light(3, 44),
    strong(3, 46),
    light(3, 48),
    strong(3, 52),
    light(3, 54),
    strong(3, 61),
    light(3, 60),
    strong(3, 63),
    // position 4: the beat pattern
    light(4, 0),
    strong(4, 4),
    light(4, 6),
    light(4, 10),
    light(4, 11),
    strong(4, 12),
    light(4, 16),
    strong(4, 20),
    light(4, 22),
    light(4, 28),
    light(4, 32),
    strong(4, 36),
    light(4, 38),
    light(4, 44),
    light(4, 48),
    strong(4, 52),
    light(4, 54),
    light(4, 60),
    strong(4, 61),
    // position 5: the beat pattern
    light(5, 0),
    strong(5, 4),
    light(5, 6),
    light(5, 10),
    light(5, 11),
    strong(5, 12),
    light(5, 16),
    strong(5, 20),
    light(5, 22),
    light(5, 28),
    light(5, 32),
    strong(5, 36),
    light(5, 38),
    light(5, 44),
    light(5, 48),
    strong(5, 52),
    light(5, 54),
    light(5, 60),
    strong(5, 61),
    // position 6: the beat pattern
    light(6, 0),
    strong(6, 4),
    light(6, 6),
    light(6, 10),
    light(6, 11),
    strong(6, 12),
    light(6, 16),
    strong(6, 20),
    light(6, 22),
    light(6, 28),
    light(6, 32),
    strong(6, 36),
    light(6, 38),
    light(6, 44),
    light(6, 48),
    strong(6, 52),
    light(6, 54),
    light(6, 60),
    strong(6, 61),
    // position 7: the beat pattern
    light(7, 0),
    strong(7, 4),
    light(7, 6),
    light(7, 10),
    light(7, 11),
    strong(7, 12),
    light(7, 16),
    strong(7, 20),
    light(7, 22),
    light(7, 28),
    light(7, 32),
    strong(7, 36),
    light(7, 38),
    light(7, 44),
    light(7, 48),
    strong(7, 52),
    light(7, 54),
    light(7, 60),
    strong(7, 61),
    // position 8: the beat pattern
    light(8, 0),
    strong(8, 4),
    light(8, 6),
    light(8, 10),
    light(8, 11),
    strong(8, 12),
    light(8, 16),
    strong(8, 20),
    light(8, 22),
    light(8, 28),
    light(8, 32),
    strong(8, 36),
    light(8, 38),
    light(8, 44),
    light(8, 48),
    strong(8, 52),
    light(8, 54),
    light(8, 60),
    strong(8, 61),
    // position 9: the closing pattern
    light(9, 0),
    strong(9, 4),
    light(9, 6),
    light(9, 10),
    light(9, 11),
    strong(9, 12),
    light(9, 16),
    strong(9, 20),
    light(9, 22),
    light(9, 28),
    light(9, 32),
    strong(9, 36),
    light(9, 38),
    light(9, 44),
    strong(9, 48),
    strong(9, 50),
    strong(9, 52),
    strong(9, 54),
    light(9, 57),
    light(9, 58),
    light(9, 59),
    light(9, 60),
    light(9, 61),
    light(9, 62),
    light(9, 63),
    {10, 45, 255, 0, 90, FADE_WIPE_FROM},                   // close to black for good
    {TABLE_END_POSITION, 0, 0, 128, 128, FADE_BRIGHTNESS},  // end row: stops the cursor
};

namespace {

// Limits the code relies on: durations are divisors, brightness levels pick
// a ColourTable row, and the end row lies beyond anything the show plays.
constexpr bool fade_track_sound() {
  for (const FadeEntry& e : fade_track) {
    if (e.duration <= 0) return false;
    if (e.mode == FADE_BRIGHTNESS && (e.from < 0 || e.from > 255 || e.to < 0 || e.to > 255)) return false;
  }
  for (int i = 0; i + 1 < FADE_TRACK_ROWS; ++i)
    if (fade_track[i].position >= TABLE_END_POSITION) return false;
  return fade_track[FADE_TRACK_ROWS - 1].position == TABLE_END_POSITION;
}
static_assert(fade_track_sound(), "fade track: durations > 0, mode-0 levels in 0..255, unreachable end row");

}  // namespace

int fade_cursor = 0;
int32_t fade_start_clock = 0;
int32_t fade_level = 0;
int32_t fade_mode = 0;
uint8_t base_palette[768];
uint8_t work_palette[768];

void base_palette_fill() {
  for (int i = 0; i < 768; ++i) base_palette[i] = static_cast<uint8_t>((i / 3) >> 2);
}

void fade_advance(int p, int r, int32_t now) {
  // Strictly in table order: a row still waiting holds back every row behind
  // it. The cursor parks on the end row rather than leave the table.
  while (fade_cursor < FADE_TRACK_ROWS && p >= fade_track[fade_cursor].position &&
         r >= fade_track[fade_cursor].row) {
    fade_start_clock = now;
    ++fade_cursor;
  }
  // Row 0 (position 0, row 0) is reached on the very first frame, so there
  // always is a last reached row.
  const FadeEntry& e = fade_track[fade_cursor - 1];
  const int32_t elapsed = now - fade_start_clock;
  if (elapsed > e.duration)
    fade_level = e.to;
  else
    fade_level = e.from + (elapsed * (e.to - e.from)) / e.duration;
  fade_mode = e.mode;
}

void fade_step() {
  const SongPosition pos = music_position();
  const int32_t now = FrameClock.load(std::memory_order_acquire);
  fade_advance(pos.order & 0xFF, pos.row & 0xFF, now);
}

namespace {

// Blackens every pixel whose mask value is above `above` (0..254): one byte
// compare per pixel, which the compiler turns into a vector select.
[[gnu::always_inline]] inline void wipe_above(uint8_t* __restrict frame, const uint8_t* __restrict mask,
                                              uint8_t above) {
  for (uint32_t i = 0; i < FRAME_BYTES; ++i) frame[i] = mask[i] > above ? 0 : frame[i];
}

void wipe_all(uint8_t* frame) {
  for (uint32_t i = 0; i < FRAME_BYTES; ++i) frame[i] = 0;
}

}  // namespace

void fade_apply() {
  switch (fade_mode) {
    case FADE_BRIGHTNESS:
      if (fade_level == 128) {
        vga_set_palette(base_palette, 0, 256);
      } else {
        const uint8_t* row = colour_table + fade_level * 256;
        for (int k = 0; k < 768; ++k) work_palette[k] = row[4 * base_palette[k]] >> 2;
        vga_set_palette(work_palette, 0, 256);
      }
      break;
    case FADE_WIPE_ABOVE:  // mask > level; a level of 255 or more leaves every pixel
      if (fade_level < 0)
        wipe_all(target_frame);
      else if (fade_level < 255)
        hot_loop<wipe_above>(target_frame, img_fade.pixels, static_cast<uint8_t>(fade_level));
      break;
    case FADE_WIPE_FROM:  // mask >= level; a level of 0 or less blackens every pixel
      if (fade_level <= 0)
        wipe_all(target_frame);
      else if (fade_level <= 255)
        hot_loop<wipe_above>(target_frame, img_fade.pixels, static_cast<uint8_t>(fade_level - 1));
      break;
    default:
      break;
  }
}

void fade_reset() {
  fade_cursor = 0;
  fade_start_clock = 0;
  fade_level = 0;
  fade_mode = 0;
}
