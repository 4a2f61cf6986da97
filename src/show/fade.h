// The fade and transition track: flashes on the beat through the palette,
// black wipes through the fade mask, keyed on the song position.
#pragma once

#include <cstdint>

enum FadeMode : int32_t {
  FADE_BRIGHTNESS = 0,  // palette through ColourTable row fade_level; 128 = base_palette
  FADE_WIPE_ABOVE = 1,  // pixels whose mask value > fade_level become 0
  FADE_WIPE_FROM = 2,   // pixels whose mask value >= fade_level become 0
};

struct FadeEntry {
  int32_t position;
  int32_t row;
  int32_t from;
  int32_t to;
  int32_t duration;  // FrameClock units, above 0
  int32_t mode;
};

inline constexpr int FADE_TRACK_ROWS = 134;
extern const FadeEntry fade_track[FADE_TRACK_ROWS];

extern int fade_cursor;
extern int32_t fade_start_clock;
extern int32_t fade_level;
extern int32_t fade_mode;

// The neutral grey ramp (entry i = i >> 2 in all three components) and the
// palette the brightness mode builds from it.
extern uint8_t base_palette[768];
extern uint8_t work_palette[768];
void base_palette_fill();

// Reads the song position and the FrameClock once and recomputes the level.
void fade_step();
// The same with the readings given (p, r: low 8 bits; now: the FrameClock).
void fade_advance(int p, int r, int32_t now);
// Applies the level to the palette or to target_frame.
void fade_apply();
void fade_reset();
