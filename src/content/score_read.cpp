// Reads the score's notation into XM cells: the grids become drum hits,
// chords become pad voices and arpeggios, tracker lines become notes.
#include <cctype>
#include <cstdint>
#include <vector>

#include "content/music.h"
#include "content/score.h"

namespace {

// What one grid symbol plays.
struct GridVoice {
  char symbol;
  uint8_t instrument;
  uint8_t note;
  uint8_t volume;
};

constexpr uint8_t C4 = XM_NOTE_C4;

const GridVoice kKickVoices[] = {{'X', MUSIC_INS_KICK, C4, 64},
                                 {'x', MUSIC_INS_KICK, C4, 54},
                                 {'o', MUSIC_INS_KICK, C4, 32},
                                 {'g', MUSIC_INS_KICK, C4, 20}};
const GridVoice kSnareVoices[] = {{'X', MUSIC_INS_SNARE, C4, 64},
                                  {'x', MUSIC_INS_SNARE, C4, 50},
                                  {'o', MUSIC_INS_SNARE, C4, 30},
                                  {'g', MUSIC_INS_SNARE, C4, 12}};
const GridVoice kClapVoices[] = {{'X', MUSIC_INS_CLAP, C4, 40}, {'x', MUSIC_INS_CLAP, C4, 30}};
const GridVoice kHatVoices[] = {{'X', MUSIC_INS_HAT_CLOSED, C4, 48},
                                {'x', MUSIC_INS_HAT_CLOSED, C4, 38},
                                {'g', MUSIC_INS_HAT_CLOSED, C4, 18},
                                {'O', MUSIC_INS_HAT_OPEN, C4, 30},
                                {'o', MUSIC_INS_HAT_OPEN, C4, 18}};
// The toms sit a major third apart around the sample's own pitch.
const GridVoice kTomVoices[] = {
    {'H', MUSIC_INS_TOM, C4 + 4, 64}, {'M', MUSIC_INS_TOM, C4, 64},  {'L', MUSIC_INS_TOM, C4 - 5, 64},
    {'h', MUSIC_INS_TOM, C4 + 4, 32}, {'m', MUSIC_INS_TOM, C4, 32},  {'l', MUSIC_INS_TOM, C4 - 5, 32},
    {'B', MUSIC_INS_BOOM, C4, 60},    {'b', MUSIC_INS_BOOM, C4, 36},
};
const GridVoice kCrashVoices[] = {{'C', MUSIC_INS_CRASH, C4, 50}, {'c', MUSIC_INS_CRASH, C4, 24}};

struct GridPart {
  const char* part;
  const char* ScorePattern::*line;
  int channel;
  const GridVoice* voices;
  int count;
};

template <int N>
constexpr GridPart grid_part(const char* part, const char* ScorePattern::*line, int channel,
                             const GridVoice (&v)[N]) {
  return GridPart{part, line, channel, v, N};
}

const GridPart kDrumParts[] = {
    grid_part("kick", &ScorePattern::kick, MUSIC_CH_KICK, kKickVoices),
    grid_part("snare", &ScorePattern::snare, MUSIC_CH_SNARE, kSnareVoices),
    grid_part("clap", &ScorePattern::clap, MUSIC_CH_CLAP, kClapVoices),
    grid_part("hats", &ScorePattern::hats, MUSIC_CH_HATS, kHatVoices),
    grid_part("toms", &ScorePattern::toms, MUSIC_CH_TOMS, kTomVoices),
    grid_part("crash", &ScorePattern::crash, MUSIC_CH_CRASH, kCrashVoices),
};

// The riser starts on C-1, where the noise is a dull rumble, climbs 1.25
// semitones a row and swells to its peak by the end of its climb.
constexpr uint8_t kSweepStartNote = 13;
constexpr uint8_t kSweepStartVolume = 6;
constexpr uint8_t kSweepPeakVolume = 40;
constexpr uint8_t kSweepSlide = 0x04;

// Panning (8xx) of the tonal parts: the pad voices spread left to right,
// the lead left of centre and its echo to the right.
constexpr uint8_t kFxSetPanning = 0x08;  // 8xx: panning 00 (left) .. FF (right)
constexpr uint8_t kPadPanning[3] = {0x50, 0x80, 0xB0};
constexpr uint8_t kArpPanning = 0x60;
constexpr uint8_t kLeadPanning = 0x70;
constexpr uint8_t kEchoPanning = 0xB8;
constexpr int kEchoDelayRows = 3;
constexpr int kEchoPercent = 45;

// Bass steps over the chord root, in semitones.
struct Step {
  const char* token;
  int semitones;
};
const Step kSteps[] = {{"1", 0}, {"5", 7}, {"8", 12}};

struct Reader {
  const ScorePattern& pattern;
  XmPattern& out;
  std::string* error;

  bool fail(const char* part, int row, const std::string& why) {
    *error = std::string("score, pattern \"") + pattern.name + "\", " + part +
             (row >= 0 ? ", row " + std::to_string(row) : std::string()) + ": " + why;
    return false;
  }
  XmCell& cell(int row, int channel) {
    return out.rows[static_cast<size_t>(row)][static_cast<size_t>(channel)];
  }
};

XmCell note_cell(int note, uint8_t instrument, int volume, uint8_t effect = 0, uint8_t param = 0) {
  return XmCell{static_cast<uint8_t>(note), instrument, static_cast<uint8_t>(XM_VOL_SET + volume), effect,
                param};
}

XmCell key_off() { return XmCell{XM_NOTE_OFF, 0, 0, 0, 0}; }

// A grid line as one symbol per row; "" is a pattern of rests.
bool read_grid(Reader& r, const char* part, const char* line, std::string* symbols) {
  symbols->clear();
  for (const char* p = line; *p; ++p)
    if (*p != ' ' && *p != '|') symbols->push_back(*p);
  if (symbols->empty()) symbols->assign(static_cast<size_t>(r.pattern.rows), '.');
  if (static_cast<int>(symbols->size()) != r.pattern.rows)
    return r.fail(
        part, -1,
        std::to_string(symbols->size()) + " rows written, the pattern has " + std::to_string(r.pattern.rows));
  return true;
}

// A tracker line as one token per row.
bool read_tokens(Reader& r, const char* part, const char* line, std::vector<std::string>* tokens) {
  tokens->clear();
  std::string token;
  for (const char* p = line;; ++p) {
    if (*p == 0 || *p == ' ' || *p == '|') {
      if (!token.empty()) tokens->push_back(token);
      token.clear();
      if (*p == 0) break;
    } else {
      token.push_back(*p);
    }
  }
  if (tokens->empty()) tokens->assign(static_cast<size_t>(r.pattern.rows), ".");
  if (static_cast<int>(tokens->size()) != r.pattern.rows)
    return r.fail(
        part, -1,
        std::to_string(tokens->size()) + " rows written, the pattern has " + std::to_string(r.pattern.rows));
  return true;
}

bool read_drums(Reader& r, const GridPart& part) {
  std::string symbols;
  if (!read_grid(r, part.part, r.pattern.*part.line, &symbols)) return false;
  for (int row = 0; row < r.pattern.rows; ++row) {
    const char s = symbols[static_cast<size_t>(row)];
    if (s == '.') continue;
    const GridVoice* voice = nullptr;
    for (int i = 0; i < part.count; ++i)
      if (part.voices[i].symbol == s) voice = &part.voices[i];
    if (!voice) return r.fail(part.part, row, std::string("unknown symbol '") + s + "'");
    r.cell(row, part.channel) = note_cell(voice->note, voice->instrument, voice->volume);
  }
  return true;
}

// The riser: its volume is written on every row, rising in a straight line
// over each run of '>' and falling to silence over each run of '<'.
bool read_sweep(Reader& r) {
  std::string symbols;
  if (!read_grid(r, "sweep", r.pattern.sweep, &symbols)) return false;
  const int rows = r.pattern.rows;
  bool sounding = false;
  int level = 0;
  for (int row = 0; row < rows;) {
    const char s = symbols[static_cast<size_t>(row)];
    if (s == '.') {
      ++row;
    } else if (s == 'S') {
      level = kSweepStartVolume;
      r.cell(row, MUSIC_CH_SWEEP) = note_cell(kSweepStartNote, MUSIC_INS_NOISE, level);
      sounding = true;
      ++row;
    } else if (s == '^') {
      r.cell(row, MUSIC_CH_SWEEP) = key_off();
      sounding = false;
      ++row;
    } else if (s == '>' || s == '<') {
      if (!sounding) return r.fail("sweep", row, "a slide needs a riser started with S");
      int run = 0;
      while (row + run < rows && symbols[static_cast<size_t>(row) + static_cast<size_t>(run)] == s) ++run;
      const int from = level;
      const int to = s == '>' ? kSweepPeakVolume : 0;
      for (int i = 1; i <= run; ++i) {
        level = from + (to - from) * i / run;
        r.cell(row + i - 1, MUSIC_CH_SWEEP) =
            XmCell{0, 0, static_cast<uint8_t>(XM_VOL_SET + level),
                   s == '>' ? XM_FX_PORTA_UP : XM_FX_PORTA_DOWN, kSweepSlide};
      }
      row += run;
    } else {
      return r.fail("sweep", row, std::string("unknown symbol '") + s + "'");
    }
  }
  return true;
}

bool read_chords(Reader& r, std::vector<const ScoreChord*>* chords) {
  std::vector<std::string> names;
  std::string name;
  for (const char* p = r.pattern.chords;; ++p) {
    if (*p == 0 || *p == ' ' || *p == '|') {
      if (!name.empty()) names.push_back(name);
      name.clear();
      if (*p == 0) break;
    } else {
      name.push_back(*p);
    }
  }
  const size_t bars = static_cast<size_t>((r.pattern.rows + SCORE_BAR_ROWS - 1) / SCORE_BAR_ROWS);
  if (names.size() != bars)
    return r.fail(
        "chords", -1,
        std::to_string(names.size()) + " chords written, the pattern has " + std::to_string(bars) + " bars");
  chords->clear();
  for (const std::string& n : names) {
    const ScoreChord* c = score_chord(n);
    if (!c) return r.fail("chords", -1, "unknown chord \"" + n + "\"");
    chords->push_back(c);
  }
  return true;
}

const ScoreChord& chord_at(const std::vector<const ScoreChord*>& chords, int row) {
  return *chords[static_cast<size_t>(row / SCORE_BAR_ROWS)];
}

bool read_bass(Reader& r, const std::vector<const ScoreChord*>& chords) {
  std::vector<std::string> tokens;
  if (!read_tokens(r, "bass", r.pattern.bass, &tokens)) return false;
  for (int row = 0; row < r.pattern.rows; ++row) {
    const std::string& t = tokens[static_cast<size_t>(row)];
    if (t == ".") continue;
    if (t == "^") {
      r.cell(row, MUSIC_CH_BASS) = key_off();
      continue;
    }
    int note = score_note(t);
    for (const Step& step : kSteps)
      if (t == step.token) note = score_note(chord_at(chords, row).root) + step.semitones;
    if (note <= 0) return r.fail("bass", row, "\"" + t + "\" is neither a note nor a step");
    r.cell(row, MUSIC_CH_BASS) = note_cell(note, MUSIC_INS_BASS, r.pattern.bass_volume);
  }
  return true;
}

bool read_pads(Reader& r, const std::vector<const ScoreChord*>& chords) {
  std::string symbols;
  if (!read_grid(r, "pads", r.pattern.pads, &symbols)) return false;
  for (int row = 0; row < r.pattern.rows; ++row) {
    const char s = symbols[static_cast<size_t>(row)];
    if (s == '.') continue;
    if (s != 'x' && s != '^') return r.fail("pads", row, std::string("unknown symbol '") + s + "'");
    for (int v = 0; v < 3; ++v) {
      const int channel = MUSIC_CH_PAD1 + v;
      if (s == '^') {
        r.cell(row, channel) = key_off();
        continue;
      }
      const int note = score_note(chord_at(chords, row).voicing[v]);
      r.cell(row, channel) =
          note_cell(note, MUSIC_INS_PAD, r.pattern.pad_volume, kFxSetPanning, kPadPanning[v]);
    }
  }
  return true;
}

bool read_arp(Reader& r, const std::vector<const ScoreChord*>& chords) {
  std::string symbols;
  if (!read_grid(r, "arp", r.pattern.arp, &symbols)) return false;
  for (int row = 0; row < r.pattern.rows; ++row) {
    const char s = symbols[static_cast<size_t>(row)];
    if (s == '.') continue;
    if (s < '0' || s > '5') return r.fail("arp", row, std::string("unknown symbol '") + s + "'");
    const int tone = s - '0';
    const int note = score_note(chord_at(chords, row).voicing[tone % 3]) + 12 * (1 + tone / 3);
    r.cell(row, MUSIC_CH_ARP) =
        note_cell(note, MUSIC_INS_PLUCK, r.pattern.arp_volume, kFxSetPanning, kArpPanning);
  }
  return true;
}

// The lead and, on its own channel, a quieter echo three rows behind (an
// echo that would fall past the pattern's end is left out).
bool read_lead(Reader& r) {
  std::vector<std::string> tokens;
  if (!read_tokens(r, "lead", r.pattern.lead, &tokens)) return false;
  const int echo_volume = r.pattern.lead_volume * kEchoPercent / 100;
  for (int row = 0; row < r.pattern.rows; ++row) {
    const std::string& t = tokens[static_cast<size_t>(row)];
    if (t == ".") continue;
    XmCell lead = key_off(), echo = key_off();
    if (t != "^") {
      const int note = score_note(t);
      if (note <= 0) return r.fail("lead", row, "\"" + t + "\" is not a note");
      lead = note_cell(note, MUSIC_INS_LEAD, r.pattern.lead_volume, kFxSetPanning, kLeadPanning);
      echo = note_cell(note, MUSIC_INS_LEAD, echo_volume, kFxSetPanning, kEchoPanning);
    }
    r.cell(row, MUSIC_CH_LEAD) = lead;
    if (row + kEchoDelayRows < r.pattern.rows) r.cell(row + kEchoDelayRows, MUSIC_CH_ECHO) = echo;
  }
  return true;
}

}  // namespace

int score_note(std::string_view token) {
  static const int kLetters[7] = {9, 11, 0, 2, 4, 5, 7};  // a b c d e f g
  if (token.size() < 2 || token.size() > 3) return 0;
  const char letter = static_cast<char>(std::tolower(static_cast<unsigned char>(token[0])));
  if (letter < 'a' || letter > 'g') return 0;
  int semitone = kLetters[letter - 'a'];
  size_t at = 1;
  if (token.size() == 3) {
    if (token[1] == '#')
      ++semitone;
    else if (token[1] == 'b')
      --semitone;
    else
      return 0;
    at = 2;
  }
  if (token[at] < '0' || token[at] > '7') return 0;
  const int note = 12 * (token[at] - '0') + semitone + 1;
  return note >= 1 && note <= 96 ? note : 0;
}

bool score_pattern(const ScorePattern& pattern, XmPattern* out, std::string* error) {
  Reader r{pattern, *out, error};
  if (pattern.rows < 1 || pattern.rows > 256) return r.fail("rows", -1, "a pattern holds 1 to 256 rows");
  *out = xm_pattern(pattern.rows, MUSIC_CHANNELS);
  std::vector<const ScoreChord*> chords;
  if (!read_chords(r, &chords)) return false;
  for (const GridPart& part : kDrumParts)
    if (!read_drums(r, part)) return false;
  return read_sweep(r) && read_bass(r, chords) && read_pads(r, chords) && read_arp(r, chords) && read_lead(r);
}
