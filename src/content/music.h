// The default music, kv.xm: instruments synthesised in code, the score read
// from its notation, the whole encoded through the XM writer.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "content/xm_writer.h"

// Speed 6 at 120 BPM: a row lasts 125 ms, four rows make a beat, and the
// eleven 64-row patterns before the show's last order position take 88 s.
inline constexpr int MUSIC_SPEED = 6;
inline constexpr int MUSIC_BPM = 120;

// Drums and effects are stored at 44.1 kHz and played on C-4 at
// 8363 x 2^((28 + 96/128) / 12) = 44018 Hz, 3 cents under their own rate.
// FT2-style players drop a finetune's low three bits (100 plays as 96), so
// 96 is the finetune on which every player agrees.
inline constexpr int8_t MUSIC_NATURAL_RELATIVE_NOTE = 28;
inline constexpr int8_t MUSIC_NATURAL_FINETUNE = 96;

// One channel per part, so that every part keeps its own voice.
enum MusicChannel : int {
  MUSIC_CH_KICK,
  MUSIC_CH_SNARE,
  MUSIC_CH_CLAP,
  MUSIC_CH_HATS,
  MUSIC_CH_TOMS,
  MUSIC_CH_CRASH,
  MUSIC_CH_SWEEP,
  MUSIC_CH_BASS,
  MUSIC_CH_PAD1,
  MUSIC_CH_PAD2,
  MUSIC_CH_PAD3,
  MUSIC_CH_ARP,
  MUSIC_CH_LEAD,
  MUSIC_CH_ECHO,
  MUSIC_CHANNELS
};

// Instrument numbers as the pattern cells hold them (1-based).
enum MusicInstrument : uint8_t {
  MUSIC_INS_KICK = 1,
  MUSIC_INS_SNARE,
  MUSIC_INS_CLAP,
  MUSIC_INS_HAT_CLOSED,
  MUSIC_INS_HAT_OPEN,
  MUSIC_INS_TOM,
  MUSIC_INS_CRASH,
  MUSIC_INS_BOOM,
  MUSIC_INS_NOISE,
  MUSIC_INS_BASS,
  MUSIC_INS_PAD,
  MUSIC_INS_LEAD,
  MUSIC_INS_PLUCK,
  MUSIC_INSTRUMENT_COUNT = MUSIC_INS_PLUCK
};

// The instruments in MusicInstrument order, synthesised.
std::vector<XmInstrument> music_instruments();

// The whole song: instruments, patterns from the score, order list. False
// with *error when the score does not read.
bool music_song(XmSong* song, std::string* error);

// The song encoded as an XM file.
bool music_module(std::vector<uint8_t>* bytes, std::string* error);
