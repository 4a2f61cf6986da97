// The player's heads-up display: what the show was doing in the frame on the
// screen, noted right after the frame was drawn and drawn over the view.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct WatchInfo {
  int64_t frame = 0;           // display periods before the frame was drawn
  int32_t order = 0, row = 0;  // the song position it was drawn for (low 8 bits)
  double seconds = 0;          // music heard up to it
  int32_t clock = 0;           // the FrameClock it read
  int timeline_row = -1;       // the last timeline row reached; -1 before any
  int fade_row = -1;           // the last fade row reached
  int32_t fade_level = 0;
  int32_t fade_mode = 0;
};

// The show's state now, just after show_frame.
WatchInfo watch_info_now();

// "05:20", as the title and the display write a song position.
std::string watch_position_text(int32_t order, int32_t row);

// The display rate the show is paced to, and whether it is the 70 Hz taken
// when the display's own rate could not be known.
struct WatchRate {
  double hz = 0;
  bool fallback = false;
};
WatchRate watch_rate_now();

// The audio output's delays. The latency runs from a frame the output takes
// to its sound at the listener: what a seek's first sound waits for. An
// output that mixes far ahead of that (the page's deep queue, dropped at
// once by a seek or a stop) also gives its lead, named as such.
struct WatchAudio {
  double latency_ms = 0;
  double lead_ms = -1;  // negative: no lead to show
};

// The display's lines: position, frame, time and clock; the timeline row
// (scene, parameter, layer effects); the fade row (level, mode); the frame
// rate shown, the audio latency (and lead) and the state ("paused", "end",
// "seeking" or empty); the display rate.
std::vector<std::string> watch_hud_lines(const WatchInfo& info, double fps, const WatchAudio& audio,
                                         const char* state, const WatchRate& rate);

// The lines over a shaded box in the top-left corner of an RGB view; a line
// too long for the view is cut short, its last character a '>'.
void watch_hud_draw(uint8_t* rgb, int width, int height, const std::vector<std::string>& lines_in);
