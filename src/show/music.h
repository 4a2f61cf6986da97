// The show's wrapper around the sound kit: configure it at start-up, start
// kv.xm with the frame clock as its display callback, stop it at the end.
#pragma once

#include <cstdint>

// The playing song's order position and row; the show uses the low 8 bits.
struct SongPosition {
  int32_t order;
  int32_t row;
};

// Whether a song position has reached a target one, as `--skip-to` counts it.
inline bool song_position_reached(int32_t order, int32_t row, int32_t to_order, int32_t to_row) {
  return order > to_order || (order == to_order && row >= to_row);
}

// Sets the kit's defaults and detects the sound device.
void music_configure();
// Measures the display, sets clock_step, initialises the kit, loads kv.xm
// from the current directory, installs frame_clock_tick and plays from order 0.
// Kit failures end the process with status 255.
void music_start();
// Stops the song, frees the module and closes the kit.
void music_stop();
// The position of what is heard now; {0, 0} before music_start, the last
// position heard after music_stop.
SongPosition music_position();
