// The effect timeline: which scene runs, keyed on the song's order position
// and row, and the clock delta each frame hands it.
#pragma once

#include <cstdint>

#include "show/show.h"

struct TimelineEntry {
  int32_t position;  // song order position
  int32_t row;       // row within the pattern
  SceneFn scene;     // null on the end row
  int32_t parameter;
};

inline constexpr int32_t TABLE_END_POSITION = 99;
inline constexpr int TIMELINE_ROWS = 25;

extern const TimelineEntry timeline[TIMELINE_ROWS];

extern int timeline_cursor;     // first row not yet reached
extern SceneFn timeline_scene;  // the running scene, or null before the first frame
extern int32_t timeline_param;
extern int32_t timeline_last_clock;

// Reads the song position and the FrameClock once, then advances.
void timeline_step();
// The same with the readings given: p and r are the low 8 bits of the order
// position and row, now the FrameClock.
void timeline_advance(int p, int r, int32_t now);
// Back to the start state (for tests and repeated headless runs).
void timeline_reset();
