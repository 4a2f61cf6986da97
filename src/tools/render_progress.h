// The offline renderer's progress line on standard error: frames written,
// song position, render speed and an estimate of the time left.
#pragma once

#include <cstdint>

struct RenderProgress {
  bool terminal = false;  // rewrite one line in place
  double start = 0;       // seconds on a steady clock
  double last_print = 0;
  int64_t frame_limit = 0;  // frames asked for; 0 when the song decides
  int width = 0;            // characters of the line last printed in place
  bool line_open = false;   // the cursor stands at the end of that line
};

void render_progress_start(RenderProgress& p, int64_t frame_limit);
// After every presented frame; prints when it is time to.
void render_progress_frame(RenderProgress& p, int64_t shown, int64_t written, int32_t order, int32_t row,
                           bool recording);
// Ends a line left open in place, so that what the show prints next (its
// closing text) starts on a line of its own.
void render_progress_break(RenderProgress& p);
// The last word: always printed, ending the line.
void render_progress_end(RenderProgress& p, int64_t shown, int64_t written, int32_t order, int32_t row);

// The song position as a fraction of the way to the show's end (order 11,
// 64-row patterns), 0..1.
double render_song_fraction(int32_t order, int32_t row);
