// The offline renderer's progress line on standard error: frames written,
// song position, the rate frames are written at, the time left and the
// clock time the render is expected to end.
#pragma once

#include <cstddef>
#include <cstdint>

struct RenderProgress {
  bool terminal = false;  // rewrite one line in place
  double start = 0;       // seconds on a steady clock
  double last_print = 0;
  double clock_offset = 0;  // the wall clock (seconds since 1970) minus the steady one
  double record_start = 0;  // steady seconds at the first frame written; 0 before
  double record_from = 0;   // the song's fraction (render_song_fraction) then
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

// The line for a moment of the render, now in steady seconds; returns its
// length. While frames are written it reads, for example,
//   "render: 1800 frames written, song 03:48, 62 fps, 0:54 left, ends 14:05:31"
// with the rate and the time left taken over the frames written so far, and
// the end in local time; before anything can be told the time left is "?".
int render_progress_format(char* out, size_t size, const RenderProgress& p, double now, int64_t shown,
                           int64_t written, int32_t order, int32_t row, bool recording);

// The song position as a fraction of the way to the show's end (order 11,
// 64-row patterns), 0..1.
double render_song_fraction(int32_t order, int32_t row);
