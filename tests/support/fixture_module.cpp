// Fixture modules: regular songs whose row timing follows from speed and BPM.
#include "support/fixture_module.h"

#include <gtest/gtest.h>

#include <cmath>

FixtureModule fixture_endless() { return FixtureModule{4, 16, 6, 125, 0, 4}; }

FixtureModule fixture_quick_end() { return FixtureModule{12, 4, 1, 250, 0, 4}; }

XmSong fixture_song(const FixtureModule& m) {
  XmSong song;
  song.name = "fixture";
  song.channels = m.channels;
  song.speed = m.speed;
  song.bpm = m.bpm;
  song.restart = m.restart;

  XmInstrument square;
  square.name = "square";
  XmSample s8;
  s8.name = "square 8-bit";
  for (int i = 0; i < 32; ++i) s8.pcm8.push_back(static_cast<int8_t>(i < 16 ? 60 : -60));
  s8.loop = XM_LOOP_FORWARD;
  s8.loop_length = 32;
  s8.volume = 40;
  square.samples.push_back(s8);
  square.volume_envelope.points = {{0, 64}, {8, 48}, {40, 0}};
  square.volume_envelope.sustain = 1;
  square.fadeout = 512;
  song.instruments.push_back(square);

  XmInstrument sine;
  sine.name = "sine";
  XmSample s16;
  s16.name = "sine 16-bit";
  for (int i = 0; i < 64; ++i)
    s16.pcm16.push_back(static_cast<int16_t>(std::lround(12000 * std::sin(i * 2 * 3.14159265358979 / 64))));
  s16.loop = XM_LOOP_PINGPONG;
  s16.loop_start = 16;
  s16.loop_length = 32;
  sine.samples.push_back(s16);
  song.instruments.push_back(sine);

  for (int p = 0; p < m.orders; ++p) {
    XmPattern pat = xm_pattern(m.rows, m.channels);
    pat.rows[0][0] = XmCell{static_cast<uint8_t>(XM_NOTE_C4 + p % 12), 1, 0, 0, 0};
    if (m.rows > 1)
      pat.rows[static_cast<size_t>(m.rows / 2)][1] = XmCell{XM_NOTE_C4, 2, XM_VOL_SET + 32, 0, 0};
    song.patterns.push_back(pat);
    song.orders.push_back(static_cast<uint8_t>(p));
  }
  return song;
}

std::vector<uint8_t> fixture_module_bytes(const FixtureModule& m) {
  std::vector<uint8_t> bytes;
  std::string error;
  EXPECT_TRUE(xm_encode(fixture_song(m), bytes, &error)) << error;
  return bytes;
}

void write_fixture_module(const std::string& path, const FixtureModule& m) {
  std::string error;
  EXPECT_TRUE(xm_write_file(fixture_song(m), path, &error)) << error;
}

int64_t fixture_frames_per_row(const FixtureModule& m) { return int64_t{m.speed} * (110250 / m.bpm); }

int64_t fixture_row_start_frame(const FixtureModule& m, int64_t step) {
  return step * fixture_frames_per_row(m);
}

void fixture_position_at(const FixtureModule& m, int64_t step, int& order, int& row) {
  const int64_t first_pass = int64_t{m.orders} * m.rows;
  if (step >= first_pass) {
    const int64_t loop = int64_t{m.orders - m.restart} * m.rows;
    step = int64_t{m.restart} * m.rows + (step - first_pass) % loop;
  }
  order = static_cast<int>(step / m.rows);
  row = static_cast<int>(step % m.rows);
}
