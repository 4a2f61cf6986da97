// Small XM modules for tests: N orders of M-row patterns at a chosen speed
// and BPM, written with the project's own XM writer.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "content/xm_writer.h"

struct FixtureModule {
  int orders = 4;   // order i plays pattern i
  int rows = 16;    // rows per pattern
  int speed = 6;    // ticks per row
  int bpm = 125;    // 110250 / bpm frames per tick at 44100 Hz
  int restart = 0;  // order position the song wraps to
  int channels = 4;
};

// A song that never reaches order position 11: four orders looping to 0.
FixtureModule fixture_endless();
// A song that reaches order position 11 within about half a second.
FixtureModule fixture_quick_end();

// The song: every pattern sounds a note on row 0 (an 8-bit looped square
// wave) and a 16-bit sample on its middle row, so the file exercises both.
XmSong fixture_song(const FixtureModule& m);
std::vector<uint8_t> fixture_module_bytes(const FixtureModule& m);
// Writes the module to path; the test fails if it cannot.
void write_fixture_module(const std::string& path, const FixtureModule& m);

// Row steps count the rows played since the start, through every wrap.
// Audio frames (44100 Hz) per row, and from the start to a step's first frame.
int64_t fixture_frames_per_row(const FixtureModule& m);
int64_t fixture_row_start_frame(const FixtureModule& m, int64_t step);
// The order position and row that the song plays at a row step.
void fixture_position_at(const FixtureModule& m, int64_t step, int& order, int& row);
