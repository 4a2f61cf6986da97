// The watch's virtual-time runs: carrying the show on frame by frame from an
// exact state (every landing draws its frame so), and for a target beyond
// the seek pass, the music restarted and the show replayed from the top.
#pragma once

#include <cstdint>

// A frame by its index (display periods from the start), or the first frame
// drawn at or past a song position, as `kvtool render --skip-to` finds it.
struct WatchTarget {
  bool by_frame = false;
  int64_t frame = 0;
  int32_t order = 0;
  int32_t row = 0;
};

struct WatchLanding {
  int64_t frame = 0;     // the index of the frame drawn last
  bool reached = false;  // it is the target (else the show or the song ended first)
  bool last = false;     // it is the show's last frame: the song has reached its end position
                         // (known only once its period is stepped: false when it was not)
};

// Display periods in one pass of the song and a second more: a target the
// song never reaches (a loop back, a jump over it) stops a replay there.
int64_t watch_replay_bound();

// Pauses the playing module, restarts it at 0:0 and rewinds the show, then
// draws frame after frame, stepping the kit one display period after each,
// until the target is drawn, the show's last frame is, or one pass of the
// song (and a second) has gone by. It leaves the kit paused one period past
// the frame it lands on, as the frame loop leaves it, and the frame on the
// screen for the monitor to show. on_drawn, when given, runs after every
// frame is drawn, with its index, before the kit moves on. With step_last
// false a target reached leaves the kit at the start of its frame's period
// instead, unstepped, so that a play resumed there sounds that period.
WatchLanding watch_replay(const WatchTarget& target, void (*on_drawn)(void* ctx, int64_t frame), void* ctx,
                          bool step_last = true);

// The same without going back to the top, for a target ahead of an exact
// state (one a replay, a step or a virtual-time run left): the show carries
// on from frame next, the kit paused one period past the frame before it.
WatchLanding watch_carry_on(const WatchTarget& target, int64_t next,
                            void (*on_drawn)(void* ctx, int64_t frame), void* ctx, bool step_last = true);
