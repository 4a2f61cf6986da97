// Seeking in the show in the time of a few frames: one pass through the show
// in virtual time, run in slices between the frames shown, records the music
// ahead (the kit's tape) and the show's state every few frames; a seek puts
// back the nearest state before its target and draws only the frames since.
#pragma once

#include <cstdint>

// The song's order position and row a frame read, and the FrameClock with
// its accumulator, as a virtual-time run has them before drawing it.
struct SeekReading {
  int32_t order, row;
  int32_t clock;
  float accumulator;
};

struct SeekStats {
  int64_t frames = 0;       // frames the pass has drawn
  bool done = false;        // the pass has reached the show's last frame (or its bound)
  int64_t last = -1;        // the show's last frame, once the pass has drawn it
  int64_t checkpoints = 0;  // states kept
  int64_t full = 0;         // of which with frame buffers (the next frame read them)
  int64_t bytes = 0;        // memory held: states, readings and the tape
};

// Starts the pass over the module playing now (after show_start_up), for at
// most `bound_frames` frames. The play is held for the moment it takes and
// left as it was.
void seek_begin(int64_t bound_frames);
// Drops the pass and its memory (before show_shut_down).
void seek_end();

// Runs the pass on for about `ms` milliseconds (at least one frame), between
// two frames of the show: the show's own state is put aside and back.
// True once the pass is done.
bool seek_pass_run(double ms);
SeekStats seek_stats();

// The first frame whose reading has reached order:row (low 8 bits, as the
// show reads them), or -1 when the pass has not drawn it (yet).
int64_t seek_frame_at(int32_t order, int32_t row);
// True when the frame can be landed on now: the pass has drawn it.
bool seek_can_land(int64_t frame);

// Puts the show's state and the paused play where a virtual-time run stands
// just before drawing `frame`: the nearest state kept at or before it put
// back and the frames since drawn (not shown), the kit cued to the tape at
// the frame's display period and the FrameClock set. Drawing, showing and
// stepping the kit then gives the frame exactly.
void seek_land(int64_t frame);
