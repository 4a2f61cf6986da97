// The frame clock: 50 units per second of music, advanced once per display
// period by the sound kit's display-synchronised callback.
#pragma once

#include <atomic>
#include <cstdint>

// Added per display period; set by music_start before the callback runs.
extern float clock_step;

// 1/50-second units since the music started; written only by
// frame_clock_tick (release), read by the frame loop (acquire).
extern std::atomic<int32_t> FrameClock;

// 50 / (1193180 / sync_ticks): both divisions in double precision in that
// order, the result rounded to single precision (17045 -> 0.7142677).
float clock_step_for(int32_t sync_ticks);

// One tick of the clock's arithmetic: the sum is formed in double precision,
// the accumulator keeps it rounded to single precision, and the result is the
// unrounded sum truncated to an integer.
int32_t clock_advance(float& accumulator, float step);

// The display-synchronised callback: runs on the audio thread, so it takes
// no locks and allocates nothing.
void frame_clock_tick();

// The clock and its accumulator back to 0, as before the music started; only
// while the callback cannot run (the kit stopped or paused).
void frame_clock_reset();

// The clock's accumulator as frame_clock_tick keeps it, and both set at once
// to a state an earlier run had (a seek's landing); only while the callback
// cannot run.
float frame_clock_accumulator();
void frame_clock_set(int32_t clock, float accumulator);
