// The seven layer effects: full-screen collages of catalogue pictures drawn
// with blit_image into target_frame, each moved by its own time accumulator.
#pragma once

#include <cstdint>

// Effect flags: bits 0-4 pick the effect as (flags & 0x1F) mod 7.
inline constexpr int32_t LAYER_SELECT_MASK = 0x1F;
inline constexpr int LAYER_EFFECT_COUNT = 7;
inline constexpr int32_t LAYER_FLAG_ALIEN = 0x20;  // effects 0, 1, 2 add the wandering sprite
inline constexpr int32_t LAYER_FLAG_TITLE = 0x40;  // effect 1 adds the animated title

// One tick accumulator per effect; a call adds its delta before drawing and
// nothing resets them, so an effect resumes where it stopped.
extern int32_t layer_time[LAYER_EFFECT_COUNT];

// Draws effect (flags & 0x1F) mod 7, passing the arguments on unchanged.
void layer_effect_draw(int32_t phase, int32_t delta, int32_t flags);

// Each has the scene signature (phase is not looked at; the result is 0) so
// that layer_effect1 can also run as a scene of its own.
int layer_effect0(int32_t phase, int32_t delta, int32_t flags);
int layer_effect1(int32_t phase, int32_t delta, int32_t flags);
int layer_effect2(int32_t phase, int32_t delta, int32_t flags);
int layer_effect3(int32_t phase, int32_t delta, int32_t flags);
int layer_effect4(int32_t phase, int32_t delta, int32_t flags);
int layer_effect5(int32_t phase, int32_t delta, int32_t flags);
int layer_effect6(int32_t phase, int32_t delta, int32_t flags);
