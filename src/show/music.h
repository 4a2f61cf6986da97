// The show's wrapper around the sound kit: configure it at start-up, start
// kv.xm with the frame clock as its display callback, stop it at the end.
#pragma once

#include <cstdint>

// The playing song's order position and row; the show uses the low 8 bits.
struct SongPosition {
  int32_t order;
  int32_t row;
};

// Whether a song at `at` has reached `to`: a later order, or the same order
// at or past its row. Give both as the show reads them (low 8 bits) or both whole.
constexpr bool song_position_reached(SongPosition at, SongPosition to) {
  return at.order > to.order || (at.order == to.order && at.row >= to.row);
}

// ORDER:ROW as the tools and the page take it: two numbers in decimal, each
// from lo to hi, with no sign, space or anything else. False when text is not one.
bool song_position_parse(const char* text, int32_t lo, int32_t hi, SongPosition* out);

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
