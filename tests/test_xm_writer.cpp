// The XM writer: byte layout, cell packing, delta-coded samples, refusals,
// and that players load what it writes.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>

#include "content/xm_writer.h"
#include "platform/kit/kit_player.h"
#include "support/child.h"
#include "support/fixture_module.h"

namespace {

uint32_t le16(const std::vector<uint8_t>& b, size_t at) { return b[at] | (b[at + 1] << 8); }
uint32_t le32(const std::vector<uint8_t>& b, size_t at) { return le16(b, at) | (le16(b, at + 2) << 16); }
std::string text(const std::vector<uint8_t>& b, size_t at, size_t n) {
  return std::string(b.begin() + static_cast<std::ptrdiff_t>(at),
                     b.begin() + static_cast<std::ptrdiff_t>(at + n));
}

// The number that follows `label` (and any dots, colons and spaces) in a
// player's report, or -1.
int number_after(const std::string& report, const std::string& label, size_t* end = nullptr) {
  size_t at = report.find(label);
  if (at == std::string::npos) return -1;
  at += label.size();
  while (at < report.size() && (report[at] == '.' || report[at] == ':' || report[at] == ' ')) ++at;
  size_t used = 0;
  int value = -1;
  try {
    value = std::stoi(report.substr(at), &used);
  } catch (...) {
    return -1;
  }
  if (end) *end = at + used;
  return value;
}

std::vector<uint8_t> encode(const XmSong& song) {
  std::vector<uint8_t> out;
  std::string error;
  EXPECT_TRUE(xm_encode(song, out, &error)) << error;
  return out;
}

// One 2-channel order of a 1-row pattern whose two cells are given.
XmSong one_row(const XmCell& a, const XmCell& b) {
  XmSong song;
  song.channels = 2;
  song.orders = {0};
  song.patterns.push_back(xm_pattern(1, 2));
  song.patterns[0].rows[0] = {a, b};
  song.instruments.resize(2);
  return song;
}

TEST(XmWriter, HeaderFieldsSitWhereReadersLookForThem) {
  XmSong song = fixture_song(FixtureModule{3, 8, 5, 150, 1, 6});
  song.name = "a name that is longer than twenty";
  song.linear_frequencies = false;
  const std::vector<uint8_t> b = encode(song);
  EXPECT_EQ(text(b, 0, 17), "Extended Module: ");
  EXPECT_EQ(text(b, 17, 20), "a name that is longe");
  EXPECT_EQ(b[37], 0x1A);
  EXPECT_EQ(text(b, 38, 20), "korvane xm writer   ");
  EXPECT_EQ(le16(b, 58), 0x0104u);
  EXPECT_EQ(le32(b, 60), 276u);
  EXPECT_EQ(le16(b, 64), 3u);  // orders
  EXPECT_EQ(le16(b, 66), 1u);  // restart
  EXPECT_EQ(le16(b, 68), 6u);  // channels
  EXPECT_EQ(le16(b, 70), 3u);  // patterns
  EXPECT_EQ(le16(b, 72), 2u);  // instruments
  EXPECT_EQ(le16(b, 74), 0u);  // amiga frequencies
  EXPECT_EQ(le16(b, 76), 5u);
  EXPECT_EQ(le16(b, 78), 150u);
  EXPECT_EQ(b[80], 0);
  EXPECT_EQ(b[81], 1);
  EXPECT_EQ(b[82], 2);
  EXPECT_EQ(b[83], 0);
  // The first pattern header follows the 256-entry order table.
  EXPECT_EQ(le32(b, 336), 9u);
  EXPECT_EQ(b[340], 0);
  EXPECT_EQ(le16(b, 341), 8u);
}

TEST(XmWriter, CellsArePackedWithFlagBytesOrWrittenWhole) {
  struct Case {
    XmCell cell;
    std::vector<uint8_t> bytes;
  } cases[] = {
      {XmCell{}, {0x80}},
      {XmCell{49, 0, 0, 0, 0}, {0x81, 49}},
      {XmCell{0, 2, 0x30, 0, 0}, {0x86, 2, 0x30}},
      {XmCell{0, 0, 0, 0, 0x37}, {0x90, 0x37}},  // arpeggio: effect 0 is left out
      {XmCell{97, 0, 0, 0x0F, 0x03}, {0x99, 97, 0x0F, 0x03}},
      {XmCell{60, 1, 0x40, 0x0C, 0x20}, {60, 1, 0x40, 0x0C, 0x20}},
  };
  for (const Case& c : cases) {
    const std::vector<uint8_t> b = encode(one_row(c.cell, XmCell{}));
    const std::vector<uint8_t> expected = [&] {
      std::vector<uint8_t> e = c.bytes;
      e.push_back(0x80);  // the empty second channel
      return e;
    }();
    EXPECT_EQ(le16(b, 343), expected.size());
    EXPECT_EQ(text(b, 345, expected.size()), std::string(expected.begin(), expected.end()));
  }
}

TEST(XmWriter, ShortRowsArePaddedWithEmptyCells) {
  XmSong song = one_row(XmCell{49, 0, 0, 0, 0}, XmCell{});
  song.patterns[0].rows[0].resize(1);
  const std::vector<uint8_t> b = encode(song);
  EXPECT_EQ(le16(b, 343), 3u);
  EXPECT_EQ(b[347], 0x80);
}

TEST(XmWriter, SamplesAreDeltaCodedWithLengthsAndLoopsInBytes) {
  XmSong song = one_row(XmCell{}, XmCell{});
  song.instruments.resize(1);
  XmInstrument& ins = song.instruments[0];
  ins.name = "ins";
  XmSample wide;
  wide.pcm16 = {1000, -1000, 32767, -32768};
  wide.loop = XM_LOOP_PINGPONG;
  wide.loop_start = 1;
  wide.loop_length = 2;
  wide.relative_note = -12;
  wide.finetune = -16;
  XmSample narrow;
  narrow.pcm8 = {100, -100, 0};
  ins.samples = {wide, narrow};
  ins.note_sample[48] = 1;
  ins.volume_envelope.points = {{0, 64}, {10, 32}};
  ins.volume_envelope.sustain = 1;
  ins.volume_envelope.loop_start = 0;
  ins.volume_envelope.loop_end = 1;
  ins.fadeout = 300;
  const std::vector<uint8_t> b = encode(song);

  const size_t inst = 336 + 9 + 2;  // pattern header and its two empty cells
  EXPECT_EQ(le32(b, inst), 263u);
  EXPECT_EQ(text(b, inst + 4, 22), "ins" + std::string(19, ' '));
  EXPECT_EQ(le16(b, inst + 27), 2u);
  EXPECT_EQ(le32(b, inst + 29), 40u);
  EXPECT_EQ(b[inst + 33 + 48], 1);
  EXPECT_EQ(le16(b, inst + 129 + 4), 10u);  // second volume point: tick, value
  EXPECT_EQ(le16(b, inst + 129 + 6), 32u);
  EXPECT_EQ(b[inst + 225], 2);  // volume points
  EXPECT_EQ(b[inst + 227], 1);  // sustain
  EXPECT_EQ(b[inst + 229], 1);  // loop end
  EXPECT_EQ(b[inst + 233], 7);  // on, sustain, loop
  EXPECT_EQ(b[inst + 234], 0);  // no panning envelope
  EXPECT_EQ(le16(b, inst + 239), 300u);

  const size_t h1 = inst + 263, h2 = h1 + 40, data = h2 + 40;
  EXPECT_EQ(le32(b, h1), 8u);      // 4 frames of 2 bytes
  EXPECT_EQ(le32(b, h1 + 4), 2u);  // loop start in bytes
  EXPECT_EQ(le32(b, h1 + 8), 4u);
  EXPECT_EQ(b[h1 + 13], 0xF0);  // finetune -16
  EXPECT_EQ(b[h1 + 14], 0x12);  // ping-pong, 16-bit
  EXPECT_EQ(b[h1 + 16], 0xF4);  // relative note -12
  EXPECT_EQ(le32(b, h2), 3u);
  EXPECT_EQ(le32(b, h2 + 8), 0u);
  EXPECT_EQ(b[h2 + 14], 0x00);
  // 16-bit deltas wrap: -1000 - 1000 = -2000; 32767 - (-1000) wraps.
  EXPECT_EQ(le16(b, data), 1000u);
  EXPECT_EQ(le16(b, data + 2), static_cast<uint16_t>(-2000));
  EXPECT_EQ(le16(b, data + 4), static_cast<uint16_t>(32767 + 1000));
  EXPECT_EQ(le16(b, data + 6), 1u);  // -32768 - 32767 wraps to 1
  EXPECT_EQ(b[data + 8], 100);
  EXPECT_EQ(b[data + 9], static_cast<uint8_t>(-200));
  EXPECT_EQ(b[data + 10], 100);
  EXPECT_EQ(b.size(), data + 11);
}

TEST(XmWriter, InstrumentWithoutSamplesTakesTheShortHeader) {
  XmSong song = one_row(XmCell{}, XmCell{});
  const std::vector<uint8_t> b = encode(song);
  const size_t inst = 336 + 9 + 2;
  EXPECT_EQ(le32(b, inst), 33u);
  EXPECT_EQ(le16(b, inst + 27), 0u);
  EXPECT_EQ(le32(b, inst + 33), 33u);  // the second instrument follows at once
  EXPECT_EQ(b.size(), inst + 66);
}

TEST(XmWriter, RefusesSongsOutsideTheFormat) {
  struct Case {
    const char* what;
    void (*spoil)(XmSong&);
  } cases[] = {
      {"odd channels", [](XmSong& s) { s.channels = 3; }},
      {"too many channels", [](XmSong& s) { s.channels = 34; }},
      {"no orders", [](XmSong& s) { s.orders.clear(); }},
      {"order to a missing pattern", [](XmSong& s) { s.orders[0] = 9; }},
      {"restart past the end", [](XmSong& s) { s.restart = 4; }},
      {"speed 0", [](XmSong& s) { s.speed = 0; }},
      {"speed 32", [](XmSong& s) { s.speed = 32; }},
      {"BPM 31", [](XmSong& s) { s.bpm = 31; }},
      {"BPM 256", [](XmSong& s) { s.bpm = 256; }},
      {"pattern without rows", [](XmSong& s) { s.patterns[1].rows.clear(); }},
      {"pattern of 257 rows", [](XmSong& s) { s.patterns[1] = xm_pattern(257, 4); }},
      {"row wider than the song", [](XmSong& s) { s.patterns[0].rows[0].resize(5); }},
      {"note 98", [](XmSong& s) { s.patterns[0].rows[1][0].note = 98; }},
      {"missing instrument", [](XmSong& s) { s.patterns[0].rows[1][0].instrument = 3; }},
      {"effect 36", [](XmSong& s) { s.patterns[0].rows[1][0].effect = 36; }},
      {"17 samples", [](XmSong& s) { s.instruments[0].samples.resize(17); }},
      {"note map past the samples", [](XmSong& s) { s.instruments[0].note_sample[5] = 1; }},
      {"13 envelope points",
       [](XmSong& s) {
         auto& e = s.instruments[0].volume_envelope;
         e.points.clear();
         for (uint16_t i = 0; i < 13; ++i) e.points.push_back({i, 0});
       }},
      {"volume envelope above 64", [](XmSong& s) { s.instruments[0].volume_envelope.points[0].value = 65; }},
      {"panning envelope above 63",
       [](XmSong& s) {
         s.instruments[1].panning_envelope.points = {{0, 64}};
       }},
      {"envelope ticks falling", [](XmSong& s) { s.instruments[0].volume_envelope.points[1].tick = 0; }},
      {"sustain past the points", [](XmSong& s) { s.instruments[0].volume_envelope.sustain = 3; }},
      {"loop end without start", [](XmSong& s) { s.instruments[0].volume_envelope.loop_end = 1; }},
      {"both sample widths", [](XmSong& s) { s.instruments[0].samples[0].pcm16 = {1}; }},
      {"sample volume 65", [](XmSong& s) { s.instruments[0].samples[0].volume = 65; }},
      {"loop past the end", [](XmSong& s) { s.instruments[0].samples[0].loop_start = 1; }},
      {"empty loop", [](XmSong& s) { s.instruments[0].samples[0].loop_length = 0; }},
      {"loop type 3", [](XmSong& s) { s.instruments[0].samples[0].loop = 3; }},
  };
  for (const Case& c : cases) {
    XmSong song = fixture_song(FixtureModule{});
    c.spoil(song);
    std::vector<uint8_t> out{1, 2, 3};
    std::string error;
    EXPECT_FALSE(xm_encode(song, out, &error)) << c.what;
    EXPECT_FALSE(error.empty()) << c.what;
    EXPECT_TRUE(out.empty()) << c.what;
  }
}

TEST(XmWriter, WriteFileReportsAnUnwritablePath) {
  std::string error;
  EXPECT_FALSE(xm_write_file(fixture_song(FixtureModule{}), "/nonexistent-dir/x.xm", &error));
  EXPECT_NE(error.find("/nonexistent-dir/x.xm"), std::string::npos);
  TempDir dir;
  ASSERT_TRUE(xm_write_file(fixture_song(FixtureModule{}), dir.file("x.xm"), &error)) << error;
  const std::vector<uint8_t> bytes = fixture_module_bytes(FixtureModule{});
  EXPECT_EQ(read_file(dir.file("x.xm")), std::string(bytes.begin(), bytes.end()));
}

TEST(XmWriter, LibopenmptLoadsTheWrittenCountsWithoutWarnings) {
  const FixtureModule shapes[] = {{4, 16, 6, 125, 0, 4}, {12, 4, 1, 250, 3, 2}, {2, 64, 3, 98, 1, 32}};
  for (const FixtureModule& m : shapes) {
    const std::vector<uint8_t> bytes = fixture_module_bytes(m);
    std::string error;
    KitPlayer* player = kit_player_load(bytes.data(), bytes.size(), &error);
    ASSERT_NE(player, nullptr) << error;
    const KitModuleInfo info = kit_player_info(player);
    EXPECT_EQ(info.orders, m.orders);
    EXPECT_EQ(info.patterns, m.orders);
    EXPECT_EQ(info.instruments, 2);
    EXPECT_EQ(info.samples, 2);
    EXPECT_EQ(info.channels, m.channels);
    EXPECT_FALSE(info.warnings);
    const double seconds = m.orders * m.rows * m.speed * 2.5 / m.bpm;
    EXPECT_NEAR(info.duration_seconds, seconds, 0.01);
    kit_player_free(player);
  }
}

// Both reference players must see the same song: orders and duration.
TEST(XmWriter, OpenmptAndXmpAgreeOnOrdersAndDuration) {
  if (std::system("command -v openmpt123 >/dev/null 2>&1 && command -v xmp >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "openmpt123 or xmp not installed";
  TempDir dir;
  const FixtureModule m{6, 32, 6, 125, 2, 4};  // 6 x 32 x 6 ticks x 20 ms = 23.04 s
  write_fixture_module(dir.file("f.xm"), m);
  const ChildResult mpt = run_program({"/bin/sh", "-c", "openmpt123 --info f.xm"}, dir.path());
  const ChildResult xmp = run_program({"/bin/sh", "-c", "xmp --load-only f.xm"}, dir.path());
  ASSERT_EQ(mpt.status, 0) << mpt.err;
  ASSERT_EQ(xmp.status, 0) << xmp.err;
  const std::string mpt_text = mpt.out + mpt.err, xmp_text = xmp.out + xmp.err;
  // openmpt123: "Orders.....: 6", "Duration...: 00:23.040".
  EXPECT_EQ(number_after(mpt_text, "Orders"), m.orders) << mpt_text;
  size_t end = 0;
  const int mpt_minutes = number_after(mpt_text, "Duration", &end);
  ASSERT_GE(mpt_minutes, 0) << mpt_text;
  const int mpt_seconds = mpt_minutes * 60 + number_after(mpt_text.substr(end), "");
  // xmp: "Module length: 6 patterns", "Duration     : 0min23s".
  EXPECT_EQ(number_after(xmp_text, "Module length"), m.orders) << xmp_text;
  const int xmp_minutes = number_after(xmp_text, "Duration", &end);
  ASSERT_GE(xmp_minutes, 0) << xmp_text;
  const int xmp_seconds = xmp_minutes * 60 + number_after(xmp_text.substr(end), "min");
  EXPECT_EQ(mpt_seconds, xmp_seconds);
  EXPECT_EQ(mpt_seconds, 23);
  EXPECT_EQ(mpt_text.find("Warning"), std::string::npos) << mpt_text;
}

}  // namespace
