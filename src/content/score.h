// The song as written down: one entry per pattern, each part a line that
// reads like a drum machine grid or a tracker column, and its reader.
#pragma once

#include <string>
#include <string_view>

#include "content/xm_writer.h"

// A bar is 16 rows: four beats of four sixteenths.
inline constexpr int SCORE_BAR_ROWS = 16;

// A chord: its name in the score, the bass root its steps count from, and
// the three notes the pads hold (voiced close, so changes move little).
struct ScoreChord {
  const char* name;
  const char* root;
  const char* voicing[3];
};

// Every line is optional ("" is silence). Spaces and '|' only help the eye.
//
// Grids give one character per row, '.' for nothing:
//   kick, snare   X accent, x hit, o soft, g ghost
//   clap          X accent, x hit
//   hats          X x g closed (loud to ghost), O o open
//   toms          H M L high, mid, low tom; h m l the same softly; B b boom
//   crash         C crash, c soft crash
//   sweep         S starts the noise riser, > slides it up and louder,
//                 < down and quieter, ^ stops it
//   pads          x plays the bar's chord, ^ releases it
//   arp           0..5 the bar's chord tones from the octave above the pads
//
// Tracker lines give one token per row, '.' for nothing and '^' for a
// key-off; notes are written c4, f#3, eb5 (C-4 is middle C):
//   bass          a note, or a step over the bar's chord root: 1 5 8 (root,
//                 fifth, octave)
//   lead          notes; an echo follows three rows later on its own channel
struct ScorePattern {
  const char* name;
  int rows = 64;
  const char* chords = "";  // one chord name per bar
  const char* kick = "";
  const char* snare = "";
  const char* clap = "";
  const char* hats = "";
  const char* toms = "";
  const char* crash = "";
  const char* sweep = "";
  const char* bass = "";
  const char* pads = "";
  const char* arp = "";
  const char* lead = "";
  // Volume column levels (0..64) of the tonal parts in this pattern.
  int bass_volume = 38;
  int pad_volume = 26;
  int arp_volume = 18;
  int lead_volume = 34;
};

inline constexpr int SCORE_PATTERN_COUNT = 12;
extern const ScorePattern score_patterns[SCORE_PATTERN_COUNT];
// The order list: which pattern each order position plays.
inline constexpr int SCORE_ORDER_COUNT = 12;
extern const int score_orders[SCORE_ORDER_COUNT];

// The chords the score may name.
const ScoreChord* score_chord(std::string_view name);

// A note name (c4, f#3, eb5) as an XM note number (49 = C-4); 0 when the
// token is not a note in C-0..B-7.
int score_note(std::string_view token);

// Reads one pattern of the score into XM cells for the song's channels.
// False with *error (naming the pattern, the part and the row) when a line
// has the wrong length or a symbol the part does not know.
bool score_pattern(const ScorePattern& pattern, XmPattern* out, std::string* error);
