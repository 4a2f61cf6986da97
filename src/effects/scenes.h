// The scene compositors the timeline runs: two layer effects mixed through
// the MaskImage (img_mixer's pixels) against a rising or cycling level.
#pragma once

#include <cstdint>

// The parameter bit that halves scene_mask_wipe's pace and doubles its mask stride.
inline constexpr int32_t SCENE_FLAG_SLOW = 0x80;

// Scene state: reset by each scene's start call (phase 0), grown by every call.
extern int32_t mask_wipe_time;
extern int32_t mask_wipe_level;
extern int32_t band_wipe_time;
extern int32_t band_wipe_level;  // stays within 0..254
extern int32_t overlay_time;

// A one-way wipe from layer param to layer param + 1, shaped by the mask.
int scene_mask_wipe(int32_t phase, int32_t delta, int32_t param);
// A repeating sweep: every row uses the same 640 mask values, the level cycles.
int scene_band_wipe(int32_t phase, int32_t delta, int32_t param);
// scene_band_wipe with the closing block of sprites over it.
int scene_title_overlay(int32_t phase, int32_t delta, int32_t param);

// Puts every effect and scene accumulator and level back to 0, as at
// program start.
void effects_reset_state();
