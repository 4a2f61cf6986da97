// Writes an in-memory song (orders, patterns of cells, instruments with
// samples and envelopes) as an XM module that trackers and players accept.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

// Notes as the pattern cells hold them: 1..96 are C-0..B-7, 49 is C-4.
inline constexpr uint8_t XM_NOTE_NONE = 0;
inline constexpr uint8_t XM_NOTE_C4 = 49;
inline constexpr uint8_t XM_NOTE_OFF = 97;

// Effect numbers for the cells' effect column (0..9, then A..Z = 10..35).
enum XmEffect : uint8_t {
  XM_FX_ARPEGGIO = 0x00,
  XM_FX_PORTA_UP = 0x01,
  XM_FX_PORTA_DOWN = 0x02,
  XM_FX_TONE_PORTA = 0x03,
  XM_FX_VIBRATO = 0x04,
  XM_FX_VOLUME_SLIDE = 0x0A,
  XM_FX_POSITION_JUMP = 0x0B,
  XM_FX_SET_VOLUME = 0x0C,
  XM_FX_PATTERN_BREAK = 0x0D,  // parameter read as two decimal digits
  XM_FX_EXTENDED = 0x0E,       // E9x retrigger, ECx note cut, EDx note delay
  XM_FX_SET_SPEED = 0x0F,      // 01..1F ticks per row, 20..FF BPM
};

// Volume column: XM_VOL_SET + 0..64 sets the volume.
inline constexpr uint8_t XM_VOL_SET = 0x10;

enum XmLoop : uint8_t { XM_LOOP_NONE = 0, XM_LOOP_FORWARD = 1, XM_LOOP_PINGPONG = 2 };

// One pattern cell; zero fields are left out of the packed data.
struct XmCell {
  uint8_t note = XM_NOTE_NONE;
  uint8_t instrument = 0;  // 1-based, 0 = none
  uint8_t volume = 0;      // volume column byte, 0 = none
  uint8_t effect = 0;
  uint8_t param = 0;
};

// rows[r][c]: row r, channel c. A row shorter than the song's channel count
// is padded with empty cells.
struct XmPattern {
  std::vector<std::vector<XmCell>> rows;
};

// Makes an empty pattern of the given size.
XmPattern xm_pattern(int rows, int channels);

struct XmEnvelopePoint {
  uint16_t tick = 0;
  uint16_t value = 0;  // volume 0..64, panning 0..63
};

// Up to 12 points; an envelope with points is switched on. Sustain and loop
// points are indices into points, -1 for none.
struct XmEnvelope {
  std::vector<XmEnvelopePoint> points;
  int sustain = -1;
  int loop_start = -1;
  int loop_end = -1;
};

// Sample data is either 8-bit (pcm8) or 16-bit (pcm16), never both. Loop
// positions count sample frames; the writer converts them to bytes.
struct XmSample {
  std::string name;
  std::vector<int8_t> pcm8;
  std::vector<int16_t> pcm16;
  uint8_t loop = XM_LOOP_NONE;
  uint32_t loop_start = 0;
  uint32_t loop_length = 0;
  uint8_t volume = 64;       // 0..64
  int8_t finetune = 0;       // 1/128 semitone
  uint8_t panning = 128;     // 0..255, 128 centre
  int8_t relative_note = 0;  // semitones
};

struct XmInstrument {
  std::string name;
  std::vector<XmSample> samples;  // up to 16
  // For each note 1..96 the sample it plays (index into samples).
  std::array<uint8_t, 96> note_sample{};
  XmEnvelope volume_envelope;
  XmEnvelope panning_envelope;
  uint8_t vibrato_type = 0, vibrato_sweep = 0, vibrato_depth = 0, vibrato_rate = 0;
  uint16_t fadeout = 0;  // volume lost per tick after key-off, of 32768
};

struct XmSong {
  std::string name;
  int channels = 4;             // 2..32, even
  std::vector<uint8_t> orders;  // pattern index per order position, 1..256 entries
  int restart = 0;              // order position the song wraps to
  bool linear_frequencies = true;
  int speed = 6;                          // ticks per row, 1..31
  int bpm = 125;                          // 32..255
  std::vector<XmPattern> patterns;        // up to 256, 1..256 rows each
  std::vector<XmInstrument> instruments;  // up to 128
};

// The tracker name written into every file.
inline constexpr const char* XM_TRACKER_NAME = "korvane xm writer";

// Encodes the song. Names longer than their fields are cut; anything else out
// of range (counts, indices, loop bounds, envelope values) is refused: the
// result is false, out is left empty and *error (when given) says why.
bool xm_encode(const XmSong& song, std::vector<uint8_t>& out, std::string* error = nullptr);

// Encodes the song and writes it to path; false with *error on failure.
bool xm_write_file(const XmSong& song, const std::string& path, std::string* error = nullptr);
