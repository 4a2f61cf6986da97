// The XM encoder: checks a song against the format's limits, then lays out
// header, packed patterns, instruments and delta-coded sample data.
#include "content/xm_writer.h"

#include "platform/base/files.h"

namespace {

constexpr int XM_HEADER_SIZE = 276;  // counted from offset 60
constexpr int XM_PATTERN_HEADER_SIZE = 9;
constexpr int XM_INSTRUMENT_HEADER_FULL = 263;
constexpr int XM_INSTRUMENT_HEADER_EMPTY = 33;
constexpr int XM_SAMPLE_HEADER_SIZE = 40;
constexpr int XM_ENVELOPE_POINTS = 12;
constexpr int XM_NAME_LENGTH = 22;
constexpr int XM_SONG_NAME_LENGTH = 20;

struct Bytes {
  std::vector<uint8_t>& v;
  void u8(uint32_t x) { v.push_back(static_cast<uint8_t>(x)); }
  void u16(uint32_t x) {
    u8(x & 0xFF);
    u8(x >> 8);
  }
  void u32(uint32_t x) {
    u16(x & 0xFFFF);
    u16(x >> 16);
  }
  void zeros(size_t n) { v.insert(v.end(), n, 0); }
  // Names are padded with spaces: a NUL-padded name next to an old tracker
  // name makes some players switch to another tracker's quirks.
  void name(const std::string& s, size_t field, char pad = ' ') {
    for (size_t i = 0; i < field; ++i) v.push_back(static_cast<uint8_t>(i < s.size() ? s[i] : pad));
  }
  void put_at16(size_t at, uint32_t x) {
    v[at] = static_cast<uint8_t>(x & 0xFF);
    v[at + 1] = static_cast<uint8_t>(x >> 8);
  }
};

bool refuse(std::string* error, const std::string& why) {
  if (error) *error = why;
  return false;
}

std::string where(const char* what, size_t i) { return std::string(what) + " " + std::to_string(i); }

bool check_envelope(const XmEnvelope& e, int max_value, const std::string& who, std::string* error) {
  if (e.points.size() > XM_ENVELOPE_POINTS) return refuse(error, who + ": more than 12 envelope points");
  for (size_t i = 0; i < e.points.size(); ++i) {
    if (e.points[i].value > max_value)
      return refuse(error, who + ": envelope value above " + std::to_string(max_value));
    if (i > 0 && e.points[i].tick <= e.points[i - 1].tick)
      return refuse(error, who + ": envelope ticks must rise from point to point");
  }
  const int n = static_cast<int>(e.points.size());
  if (e.sustain >= n || e.loop_start >= n || e.loop_end >= n)
    return refuse(error, who + ": envelope sustain or loop point past the last point");
  if ((e.loop_start >= 0) != (e.loop_end >= 0) || e.loop_start > e.loop_end)
    return refuse(error, who + ": envelope loop needs a start at or before its end");
  return true;
}

bool check_sample(const XmSample& s, const std::string& who, std::string* error) {
  if (!s.pcm8.empty() && !s.pcm16.empty()) return refuse(error, who + ": both 8-bit and 16-bit data");
  const uint64_t frames = s.pcm16.empty() ? s.pcm8.size() : s.pcm16.size();
  if (frames * (s.pcm16.empty() ? 1 : 2) > 0xFFFFFFFFull) return refuse(error, who + ": sample too long");
  if (s.volume > 64) return refuse(error, who + ": volume above 64");
  if (s.loop > XM_LOOP_PINGPONG) return refuse(error, who + ": unknown loop type");
  if (s.loop != XM_LOOP_NONE && (s.loop_length == 0 || uint64_t{s.loop_start} + s.loop_length > frames))
    return refuse(error, who + ": loop outside the sample");
  return true;
}

bool check_song(const XmSong& song, std::string* error) {
  if (song.channels < 2 || song.channels > 32 || song.channels % 2)
    return refuse(error, "channels must be an even number from 2 to 32");
  if (song.orders.empty() || song.orders.size() > 256) return refuse(error, "the song needs 1 to 256 orders");
  if (song.patterns.size() > 256) return refuse(error, "more than 256 patterns");
  if (song.instruments.size() > 128) return refuse(error, "more than 128 instruments");
  if (song.restart < 0 || song.restart >= static_cast<int>(song.orders.size()))
    return refuse(error, "restart position past the last order");
  if (song.speed < 1 || song.speed > 31) return refuse(error, "speed must be 1 to 31");
  if (song.bpm < 32 || song.bpm > 255) return refuse(error, "BPM must be 32 to 255");
  for (size_t i = 0; i < song.orders.size(); ++i)
    if (song.orders[i] >= song.patterns.size())
      return refuse(error, where("order", i) + " names a missing pattern");
  for (size_t p = 0; p < song.patterns.size(); ++p) {
    const XmPattern& pat = song.patterns[p];
    if (pat.rows.empty() || pat.rows.size() > 256)
      return refuse(error, where("pattern", p) + " needs 1 to 256 rows");
    for (const auto& row : pat.rows) {
      if (row.size() > static_cast<size_t>(song.channels))
        return refuse(error, where("pattern", p) + " has a row wider than the song's channels");
      for (const XmCell& c : row) {
        if (c.note > XM_NOTE_OFF) return refuse(error, where("pattern", p) + " has a note above 97");
        if (c.instrument > song.instruments.size())
          return refuse(error, where("pattern", p) + " names a missing instrument");
        if (c.effect > 35) return refuse(error, where("pattern", p) + " has an effect above 35");
      }
    }
  }
  for (size_t i = 0; i < song.instruments.size(); ++i) {
    const XmInstrument& ins = song.instruments[i];
    const std::string who = where("instrument", i + 1);
    if (ins.samples.size() > 16) return refuse(error, who + ": more than 16 samples");
    for (uint8_t s : ins.note_sample)
      if (!ins.samples.empty() && s >= ins.samples.size())
        return refuse(error, who + ": note map names a missing sample");
    if (!check_envelope(ins.volume_envelope, 64, who + " volume", error)) return false;
    if (!check_envelope(ins.panning_envelope, 63, who + " panning", error)) return false;
    for (size_t s = 0; s < ins.samples.size(); ++s)
      if (!check_sample(ins.samples[s], who + " " + where("sample", s), error)) return false;
  }
  return true;
}

void put_pattern(Bytes& b, const XmPattern& pat, int channels) {
  b.u32(XM_PATTERN_HEADER_SIZE);
  b.u8(0);  // packing type
  b.u16(static_cast<uint32_t>(pat.rows.size()));
  const size_t size_at = b.v.size();
  b.u16(0);  // packed size, filled in below
  const size_t start = b.v.size();
  const XmCell empty;
  for (const auto& row : pat.rows) {
    for (int ch = 0; ch < channels; ++ch) {
      const XmCell& c = static_cast<size_t>(ch) < row.size() ? row[static_cast<size_t>(ch)] : empty;
      uint8_t mask = 0x80;
      if (c.note) mask |= 0x01;
      if (c.instrument) mask |= 0x02;
      if (c.volume) mask |= 0x04;
      if (c.effect) mask |= 0x08;
      if (c.param) mask |= 0x10;
      if (mask == 0x9F) {
        // A full cell is shorter unpacked: the note byte itself starts it.
        b.u8(c.note);
        b.u8(c.instrument);
        b.u8(c.volume);
        b.u8(c.effect);
        b.u8(c.param);
        continue;
      }
      b.u8(mask);
      if (c.note) b.u8(c.note);
      if (c.instrument) b.u8(c.instrument);
      if (c.volume) b.u8(c.volume);
      if (c.effect) b.u8(c.effect);
      if (c.param) b.u8(c.param);
    }
  }
  b.put_at16(size_at, static_cast<uint32_t>(b.v.size() - start));
}

void put_envelope_points(Bytes& b, const XmEnvelope& e) {
  for (int i = 0; i < XM_ENVELOPE_POINTS; ++i) {
    const bool used = static_cast<size_t>(i) < e.points.size();
    b.u16(used ? e.points[static_cast<size_t>(i)].tick : 0);
    b.u16(used ? e.points[static_cast<size_t>(i)].value : 0);
  }
}

uint8_t envelope_flags(const XmEnvelope& e) {
  if (e.points.empty()) return 0;
  uint8_t f = 1;
  if (e.sustain >= 0) f |= 2;
  if (e.loop_start >= 0) f |= 4;
  return f;
}

uint8_t index_or_zero(int i) { return static_cast<uint8_t>(i < 0 ? 0 : i); }

void put_sample_header(Bytes& b, const XmSample& s) {
  const bool wide = !s.pcm16.empty();
  const uint32_t unit = wide ? 2 : 1;
  const uint32_t frames = static_cast<uint32_t>(wide ? s.pcm16.size() : s.pcm8.size());
  const bool looped = s.loop != XM_LOOP_NONE;
  b.u32(frames * unit);
  b.u32(looped ? s.loop_start * unit : 0);
  b.u32(looped ? s.loop_length * unit : 0);
  b.u8(s.volume);
  b.u8(static_cast<uint8_t>(s.finetune));
  b.u8(static_cast<uint8_t>((looped ? s.loop : 0) | (wide ? 0x10 : 0)));
  b.u8(s.panning);
  b.u8(static_cast<uint8_t>(s.relative_note));
  b.u8(0);  // not compressed
  b.name(s.name, XM_NAME_LENGTH);
}

// Sample data is stored as differences from the previous value, wrapping.
void put_sample_data(Bytes& b, const XmSample& s) {
  if (!s.pcm16.empty()) {
    uint16_t prev = 0;
    for (int16_t x : s.pcm16) {
      const uint16_t cur = static_cast<uint16_t>(x);
      b.u16(static_cast<uint16_t>(cur - prev));
      prev = cur;
    }
    return;
  }
  uint8_t prev = 0;
  for (int8_t x : s.pcm8) {
    const uint8_t cur = static_cast<uint8_t>(x);
    b.u8(static_cast<uint8_t>(cur - prev));
    prev = cur;
  }
}

void put_instrument(Bytes& b, const XmInstrument& ins) {
  const bool has_samples = !ins.samples.empty();
  b.u32(has_samples ? XM_INSTRUMENT_HEADER_FULL : XM_INSTRUMENT_HEADER_EMPTY);
  b.name(ins.name, XM_NAME_LENGTH);
  b.u8(0);  // type
  b.u16(static_cast<uint32_t>(ins.samples.size()));
  b.u32(XM_SAMPLE_HEADER_SIZE);
  if (has_samples) {
    for (uint8_t s : ins.note_sample) b.u8(s);
    put_envelope_points(b, ins.volume_envelope);
    put_envelope_points(b, ins.panning_envelope);
    b.u8(static_cast<uint32_t>(ins.volume_envelope.points.size()));
    b.u8(static_cast<uint32_t>(ins.panning_envelope.points.size()));
    for (const XmEnvelope* e : {&ins.volume_envelope, &ins.panning_envelope}) {
      b.u8(index_or_zero(e->sustain));
      b.u8(index_or_zero(e->loop_start));
      b.u8(index_or_zero(e->loop_end));
    }
    b.u8(envelope_flags(ins.volume_envelope));
    b.u8(envelope_flags(ins.panning_envelope));
    b.u8(ins.vibrato_type);
    b.u8(ins.vibrato_sweep);
    b.u8(ins.vibrato_depth);
    b.u8(ins.vibrato_rate);
    b.u16(ins.fadeout);
    b.zeros(22);
  }
  for (const XmSample& s : ins.samples) put_sample_header(b, s);
  for (const XmSample& s : ins.samples) put_sample_data(b, s);
}

}  // namespace

XmPattern xm_pattern(int rows, int channels) {
  XmPattern p;
  p.rows.assign(static_cast<size_t>(rows > 0 ? rows : 0),
                std::vector<XmCell>(static_cast<size_t>(channels > 0 ? channels : 0)));
  return p;
}

bool xm_encode(const XmSong& song, std::vector<uint8_t>& out, std::string* error) {
  out.clear();
  if (!check_song(song, error)) return false;
  Bytes b{out};
  b.name("Extended Module: ", 17);
  b.name(song.name, XM_SONG_NAME_LENGTH);
  b.u8(0x1A);
  b.name(XM_TRACKER_NAME, 20);
  b.u16(0x0104);
  b.u32(XM_HEADER_SIZE);
  b.u16(static_cast<uint32_t>(song.orders.size()));
  b.u16(static_cast<uint32_t>(song.restart));
  b.u16(static_cast<uint32_t>(song.channels));
  b.u16(static_cast<uint32_t>(song.patterns.size()));
  b.u16(static_cast<uint32_t>(song.instruments.size()));
  b.u16(song.linear_frequencies ? 1 : 0);
  b.u16(static_cast<uint32_t>(song.speed));
  b.u16(static_cast<uint32_t>(song.bpm));
  for (size_t i = 0; i < 256; ++i) b.u8(i < song.orders.size() ? song.orders[i] : 0);
  for (const XmPattern& p : song.patterns) put_pattern(b, p, song.channels);
  for (const XmInstrument& ins : song.instruments) put_instrument(b, ins);
  return true;
}

bool xm_write_file(const XmSong& song, const std::string& path, std::string* error) {
  std::vector<uint8_t> bytes;
  if (!xm_encode(song, bytes, error)) return false;
  std::string why;
  if (!out_file_write_whole(path, bytes.data(), bytes.size(), &why)) return refuse(error, why);
  return true;
}
