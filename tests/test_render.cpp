// kvtool render and capture-test end to end over fixture data: the AVI's two
// streams and index, equal durations, repeatable bytes, skipping, the PNG
// and WAV outputs, and every failure leaving nothing behind.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <string>
#include <vector>

#include "display/digest.h"
#include "platform/kit/kit_timing.h"
#include "support/child.h"
#include "support/fixture_data.h"
#include "support/fixture_module.h"
#include "support/png_read.h"
#include "support/small_disk.h"
#include "tools/render/render_progress.h"
#include "tools/render/render_scale.h"

namespace {

uint32_t u32(const std::string& b, size_t at) {
  return static_cast<uint8_t>(b[at]) | static_cast<uint8_t>(b[at + 1]) << 8 |
         static_cast<uint8_t>(b[at + 2]) << 16 | static_cast<uint32_t>(static_cast<uint8_t>(b[at + 3])) << 24;
}

// ---- a small RIFF reader ---------------------------------------------------

struct Chunk {
  std::string tag;  // for a LIST: "LIST"
  size_t data;      // offset of the payload
  uint32_t size;
};

// The chunks in b[begin, end); a chunk running past end fails the test.
std::vector<Chunk> chunks_in(const std::string& b, size_t begin, size_t end) {
  std::vector<Chunk> out;
  size_t at = begin;
  while (at + 8 <= end) {
    Chunk c{b.substr(at, 4), at + 8, u32(b, at + 4)};
    EXPECT_LE(c.data + c.size, end) << c.tag << " at " << at << " runs past its list";
    if (c.data + c.size > end) break;
    out.push_back(c);
    at = c.data + c.size + (c.size & 1);
  }
  EXPECT_EQ(at, end) << "trailing bytes in a list";
  return out;
}

const Chunk* find(const std::vector<Chunk>& cs, const std::string& b, const char* tag,
                  const char* list_type = nullptr) {
  for (const Chunk& c : cs)
    if (c.tag == tag && (!list_type || b.substr(c.data, 4) == list_type)) return &c;
  return nullptr;
}

struct Stream {
  std::string type, handler;
  uint32_t scale = 0, rate = 0, length = 0, sample_size = 0;
  std::string format;  // the strf payload
};

struct Avi {
  uint32_t total_frames = 0, streams = 0, width = 0, height = 0, flags = 0;
  std::vector<Stream> stream;
  std::vector<Chunk> movi;
  size_t movi_id = 0;  // offset of the "movi" identifier
  std::vector<std::pair<std::string, std::pair<uint32_t, uint32_t>>> index;  // tag, (offset, size)
};

Avi parse_avi(const std::string& b) {
  Avi a;
  EXPECT_GE(b.size(), 12u);
  if (b.size() < 12) return a;
  EXPECT_EQ(b.substr(0, 4), "RIFF");
  EXPECT_EQ(b.substr(8, 4), "AVI ");
  EXPECT_EQ(u32(b, 4), b.size() - 8) << "RIFF size";
  const std::vector<Chunk> top = chunks_in(b, 12, b.size());
  const Chunk* hdrl = find(top, b, "LIST", "hdrl");
  const Chunk* movi = find(top, b, "LIST", "movi");
  const Chunk* idx1 = find(top, b, "idx1");
  EXPECT_TRUE(hdrl && movi && idx1);
  if (!hdrl || !movi || !idx1) return a;
  const std::vector<Chunk> h = chunks_in(b, hdrl->data + 4, hdrl->data + hdrl->size);
  const Chunk* avih = find(h, b, "avih");
  EXPECT_TRUE(avih);
  if (!avih) return a;
  a.flags = u32(b, avih->data + 12);
  a.total_frames = u32(b, avih->data + 16);
  a.streams = u32(b, avih->data + 24);
  a.width = u32(b, avih->data + 32);
  a.height = u32(b, avih->data + 36);
  for (const Chunk& c : h) {
    if (c.tag != "LIST" || b.substr(c.data, 4) != "strl") continue;
    const std::vector<Chunk> s = chunks_in(b, c.data + 4, c.data + c.size);
    const Chunk* strh = find(s, b, "strh");
    const Chunk* strf = find(s, b, "strf");
    EXPECT_TRUE(strh && strf);
    if (!strh || !strf) continue;
    Stream st;
    st.type = b.substr(strh->data, 4);
    st.handler = b.substr(strh->data + 4, 4);
    st.scale = u32(b, strh->data + 20);
    st.rate = u32(b, strh->data + 24);
    st.length = u32(b, strh->data + 32);
    st.sample_size = u32(b, strh->data + 44);
    st.format = b.substr(strf->data, strf->size);
    a.stream.push_back(st);
  }
  a.movi_id = movi->data;
  a.movi = chunks_in(b, movi->data + 4, movi->data + movi->size);
  for (size_t e = idx1->data; e + 16 <= idx1->data + idx1->size; e += 16)
    a.index.push_back({b.substr(e, 4), {u32(b, e + 8), u32(b, e + 12)}});
  return a;
}

// ---- running kvtool ----------------------------------------------------------

// A folder holding the fixture archive and a module, as the show expects.
struct ShowDir {
  TempDir dir;
  explicit ShowDir(const FixtureModule& module, bool with_archive = true) {
    if (with_archive) write_fixture_archive(dir.file("kv.dat"));
    write_fixture_module(dir.file("kv.xm"), module);
  }
  std::string file(const std::string& name) const { return dir.file(name); }
  ChildResult render(std::vector<std::string> args, const std::vector<std::string>& env = {}) const {
    args.insert(args.begin(), {KVTOOL_PATH, "render"});
    return run_program(args, dir.path(), "", env);
  }
  // The names in the folder besides the show's own two files.
  std::vector<std::string> outputs() const {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir.path())) {
      const std::string name = e.path().filename().string();
      if (name != "kv.dat" && name != "kv.xm") names.push_back(name);
    }
    return names;
  }
};

std::string diagnostics(const ChildResult& r) {
  return "status " + std::to_string(r.status) + "\n" + r.out + r.err;
}

// Audio frames in the first n display periods at 60 Hz.
int64_t audio_frames_at_60(int64_t n) { return kit_period_end_frame(n, 44100, kit_sync_ticks_for(60)); }

bool have_program(const char* name) {
  const std::string cmd = std::string("command -v ") + name + " >/dev/null 2>&1";
  return std::system(cmd.c_str()) == 0;
}

TEST(Render, ThirtyFramesMakeTwoStreamsOfEqualLengthAndTheSameBytesTwice) {
  const ShowDir show(fixture_endless());
  const ChildResult r = show.render({"--out", "show.avi", "--wav", "show.wav", "--frames", "30"});
  ASSERT_EQ(r.status, 0) << diagnostics(r);
  EXPECT_NE(r.err.find("30 frames written"), std::string::npos) << r.err;
  const std::string b = read_file(show.file("show.avi"));
  const Avi a = parse_avi(b);
  EXPECT_EQ(a.total_frames, 30u);
  EXPECT_EQ(a.streams, 2u);
  EXPECT_EQ(a.width, 640u);
  EXPECT_EQ(a.height, 480u);
  EXPECT_EQ(a.flags & 0x10, 0x10u) << "has an index";
  ASSERT_EQ(a.stream.size(), 2u);
  const Stream& v = a.stream[0];
  const Stream& s = a.stream[1];
  EXPECT_EQ(v.type, "vids");
  EXPECT_EQ(v.handler, "MJPG");
  EXPECT_EQ(v.rate / v.scale, 60u);
  EXPECT_EQ(v.length, 30u);
  ASSERT_GE(v.format.size(), 20u);
  EXPECT_EQ(u32(v.format, 4), 640u);
  EXPECT_EQ(u32(v.format, 8), 480u);
  EXPECT_EQ(v.format.substr(16, 4), "MJPG");
  EXPECT_EQ(s.type, "auds");
  EXPECT_EQ(s.rate / s.scale, 44100u);
  EXPECT_EQ(s.sample_size, 4u);
  ASSERT_GE(s.format.size(), 16u);
  EXPECT_EQ(u32(s.format, 0), 1u | 2u << 16) << "PCM, two channels";
  EXPECT_EQ(u32(s.format, 4), 44100u);
  EXPECT_EQ(u32(s.format, 12), 4u | 16u << 16) << "4-byte frames of 16-bit samples";

  // The movi list alternates a frame and its display period of sound.
  const int64_t audio = audio_frames_at_60(30);
  EXPECT_EQ(s.length, audio);
  ASSERT_EQ(a.movi.size(), 60u);
  int64_t pcm_bytes = 0;
  std::string pcm;
  for (size_t i = 0; i < a.movi.size(); ++i) {
    const Chunk& c = a.movi[i];
    if (i % 2 == 0) {
      ASSERT_EQ(c.tag, "00dc") << i;
      EXPECT_EQ(b.substr(c.data, 2), "\xFF\xD8") << "a JPEG starts each frame";
      EXPECT_EQ(b.substr(c.data + c.size - 2, 2), "\xFF\xD9");
    } else {
      ASSERT_EQ(c.tag, "01wb") << i;
      EXPECT_EQ(c.size, 4 * (audio_frames_at_60(i / 2 + 1) - audio_frames_at_60(i / 2)))
          << "period " << i / 2;
      pcm_bytes += c.size;
      pcm += b.substr(c.data, c.size);
    }
  }
  EXPECT_EQ(pcm_bytes, 4 * audio);
  // Every chunk is indexed where it stands, from the movi identifier.
  ASSERT_EQ(a.index.size(), a.movi.size());
  for (size_t i = 0; i < a.index.size(); ++i) {
    EXPECT_EQ(a.index[i].first, a.movi[i].tag);
    EXPECT_EQ(a.movi_id + a.index[i].second.first + 8, a.movi[i].data) << i;
    EXPECT_EQ(a.index[i].second.second, a.movi[i].size);
  }

  // The WAV holds the same sound.
  const std::string wav = read_file(show.file("show.wav"));
  ASSERT_EQ(wav.size(), 44 + pcm.size());
  EXPECT_EQ(wav.substr(0, 4), "RIFF");
  EXPECT_EQ(u32(wav, 4), wav.size() - 8);
  EXPECT_EQ(u32(wav, 40), pcm.size());
  EXPECT_EQ(wav.substr(44), pcm);
  EXPECT_NE(pcm.find_first_not_of('\0'), std::string::npos) << "the fixture song is audible";

  // Nothing else is left in the folder, and a second run gives the same bytes.
  EXPECT_EQ(show.outputs().size(), 2u);
  const ChildResult again = show.render({"--out", "show.avi", "--wav", "show.wav", "--frames", "30"});
  ASSERT_EQ(again.status, 0) << diagnostics(again);
  EXPECT_TRUE(read_file(show.file("show.avi")) == b) << "the AVI differs between runs";
  EXPECT_TRUE(read_file(show.file("show.wav")) == wav) << "the WAV differs between runs";

  if (!have_program("ffprobe")) GTEST_SKIP() << "ffprobe is not installed";
  const ChildResult probe = run_program({"/bin/sh", "-c",
                                         "ffprobe -v error -count_frames -show_entries "
                                         "stream=codec_name,width,height,r_frame_rate,sample_rate,channels,"
                                         "nb_read_frames -of compact=p=0 show.avi"},
                                        show.dir.path());
  ASSERT_EQ(probe.status, 0) << probe.err;
  EXPECT_NE(probe.out.find("codec_name=mjpeg|width=640|height=480|r_frame_rate=60/1|nb_read_frames=30"),
            std::string::npos)
      << probe.out;
  EXPECT_NE(probe.out.find("codec_name=pcm_s16le|sample_rate=44100|channels=2"), std::string::npos)
      << probe.out;
}

// A show that ends by itself: every presented frame is written with its
// sound, and the two streams last as long as each other.
TEST(Render, AWholeShowEndsWithEqualStreams) {
  const ShowDir show(fixture_quick_end());
  const ChildResult r = show.render({"--out", "all.avi", "--fps", "50"});
  ASSERT_EQ(r.status, 0) << diagnostics(r);
  EXPECT_NE(r.out.find("C:\\TESSEL\\"), std::string::npos) << "the show's closing text";
  const Avi a = parse_avi(read_file(show.file("all.avi")));
  ASSERT_EQ(a.stream.size(), 2u);
  EXPECT_EQ(a.stream[0].rate / a.stream[0].scale, 50u);
  EXPECT_GT(a.total_frames, 10u);
  EXPECT_EQ(a.stream[1].length, kit_period_end_frame(a.total_frames, 44100, kit_sync_ticks_for(50)));
}

// Skipping runs the same show without writing: the frames and sound from
// the skip point on are those a full run has there.
TEST(Render, SkipToWritesWhatAFullRunHasFromThatPosition) {
  const ShowDir show(fixture_endless());
  ChildResult full = show.render({"--png", "full", "--wav", "full.wav", "--frames", "150"});
  ASSERT_EQ(full.status, 0) << diagnostics(full);
  const ChildResult part =
      show.render({"--png", "part", "--wav", "part.wav", "--frames", "5", "--skip-to", "1:0"});
  ASSERT_EQ(part.status, 0) << diagnostics(part);

  std::vector<std::string> full_frames;
  for (int i = 0; i < 150; ++i)
    full_frames.push_back(read_file(show.file("full/frame_" + std::string(6 - std::to_string(i).size(), '0') +
                                              std::to_string(i) + ".png")));
  ASSERT_FALSE(full_frames.back().empty());
  std::vector<std::string> part_frames;
  for (int i = 0; i < 5; ++i)
    part_frames.push_back(read_file(show.file("part/frame_00000" + std::to_string(i) + ".png")));
  EXPECT_FALSE(std::filesystem::exists(show.file("part/frame_000005.png")));

  // Position 1:0 is row step 16 of the fixture song; the first frame drawn
  // there is the first whose period starts at or after that row's first frame.
  const FixtureModule m = fixture_endless();
  int64_t k = 0;
  while (audio_frames_at_60(k) < fixture_row_start_frame(m, 16)) ++k;
  ASSERT_LT(k + 5, 150);
  for (int i = 0; i < 5; ++i)
    EXPECT_TRUE(part_frames[i] == full_frames[k + i]) << "frame " << i << " of the skip run";
  EXPECT_FALSE(part_frames[0] == full_frames[k - 1]);

  const std::string full_wav = read_file(show.file("full.wav"));
  const std::string part_wav = read_file(show.file("part.wav"));
  const size_t from = 44 + 4 * static_cast<size_t>(audio_frames_at_60(k));
  const size_t bytes = 4 * static_cast<size_t>(audio_frames_at_60(k + 5) - audio_frames_at_60(k));
  ASSERT_EQ(part_wav.size(), 44 + bytes);
  ASSERT_GE(full_wav.size(), from + bytes);
  EXPECT_TRUE(part_wav.substr(44) == full_wav.substr(from, bytes)) << "the sound of the same periods";
}

// The digests name the frames the PNGs hold: their numbers in the run, the
// song position and the digest of exactly those pixels.
TEST(Render, DigestsDescribeTheFramesWritten) {
  const ShowDir show(fixture_endless());
  const ChildResult r =
      show.render({"--png", "frames", "--digests", "digests.txt", "--frames", "3", "--skip-to", "1:0"});
  ASSERT_EQ(r.status, 0) << diagnostics(r);
  const std::string text = read_file(show.file("digests.txt"));
  std::vector<std::string> lines;
  for (size_t at = 0, end; (end = text.find('\n', at)) != std::string::npos; at = end + 1)
    lines.push_back(text.substr(at, end - at));
  ASSERT_EQ(lines.size(), 3u) << text;
  long long first = -1;
  for (int i = 0; i < 3; ++i) {
    Picture pic;
    ASSERT_TRUE(read_png(show.file("frames/frame_00000" + std::to_string(i) + ".png"), &pic));
    long long frame = 0;
    int order = 0, row = 0;
    char digest[17] = {};
    ASSERT_EQ(std::sscanf(lines[i].c_str(), "%lld %d:%d %16s", &frame, &order, &row, digest), 4) << lines[i];
    if (i == 0) first = frame;
    EXPECT_EQ(frame, first + i);
    EXPECT_GE(order, 1) << "drawn at or after 1:0: " << lines[i];
    EXPECT_EQ(lines[i], frame_digest_line(frame, order, row, frame_digest(pic.rgb.data(), pic.rgb.size())));
  }
  EXPECT_GT(first, 0) << "the skipped frames are counted";
}

// The closing text ends without a line break. Where the end message lands in
// the same stream (2>&1, a log of both) it starts a line of its own; written
// to separate files, the show's output stays byte for byte what it was.
TEST(Render, TheEndMessageStartsALineOfItsOwnOnlyWhereBothOutputsMeet) {
  const ShowDir show(fixture_endless());
  const ChildResult joined = run_program(
      {"/bin/sh", "-c", "exec \"$0\" render --digests d.txt --frames 3 2>&1", KVTOOL_PATH}, show.file(""));
  ASSERT_EQ(joined.status, 0) << diagnostics(joined);
  const size_t end = joined.out.rfind("render: 3 frames written");
  ASSERT_NE(end, std::string::npos) << joined.out;
  ASSERT_GT(end, 0u);
  EXPECT_EQ(joined.out[end - 1], '\n') << joined.out;
  EXPECT_EQ(joined.out.find("\n\nrender: "), std::string::npos) << "no empty line: " << joined.out;

  const ChildResult apart = show.render({"--digests", "d.txt", "--frames", "3"});
  ASSERT_EQ(apart.status, 0) << diagnostics(apart);
  ASSERT_FALSE(apart.out.empty());
  EXPECT_NE(apart.out.back(), '\n') << "the closing text as the show prints it";
  EXPECT_NE(apart.err.find("render: 3 frames written"), std::string::npos) << apart.err;
}
// Every byte counts, the ones of a partial last word too, and so does the
// length: a zero byte more is another picture.
TEST(Render, FrameDigestSeesEveryByteAndTheLength) {
  std::vector<uint8_t> bytes(19);
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i * 37);
  const uint64_t whole = frame_digest(bytes.data(), bytes.size());
  for (size_t i = 0; i < bytes.size(); ++i) {
    std::vector<uint8_t> changed = bytes;
    changed[i] ^= 1;
    EXPECT_NE(frame_digest(changed.data(), changed.size()), whole) << "byte " << i;
  }
  std::vector<uint8_t> longer = bytes;
  longer.push_back(0);
  EXPECT_NE(frame_digest(longer.data(), longer.size()), whole);
  EXPECT_NE(frame_digest(bytes.data(), 0), frame_digest(longer.data(), 8));
  EXPECT_EQ(frame_digest_line(7, 2, 17, 0x5f0e1c2b3a4d6e7full), "7 2:17 5f0e1c2b3a4d6e7f");
}

TEST(Render, OptionErrorsAreUsageErrors) {
  const ShowDir show(fixture_endless());
  const struct {
    std::vector<std::string> args;
    const char* says;
  } cases[] = {
      {{}, "nothing to write"},
      {{"--frames", "3"}, "nothing to write"},
      {{"--loud"}, "unknown option"},
      {{"--out", "x.mov"}, ".avi, .mp4, .webm or .mkv"},
      {{"--out"}, "--out needs"},
      {{"--digests"}, "--digests needs"},
      {{"--out", "x.avi", "--fps", "0"}, "--fps"},
      {{"--out", "x.avi", "--fps", "60x"}, "--fps"},
      {{"--out", "x.avi", "--frames", "-4"}, "--frames"},
      {{"--out", "x.avi", "--skip-to", "3"}, "ORDER:ROW"},
      {{"--out", "x.avi", "--skip-to", "3:256"}, "ORDER:ROW"},
      {{"--out", "x.avi", "extra"}, "unexpected argument 'extra'"},
      {{"--out", "x.avi", "--wav", "x.avi"}, "the same file"},
      {{"--out", "x.avi", "--size"}, "--size needs"},
      {{"--out", "x.avi", "--size", "1920"}, "--size takes"},
      {{"--out", "x.avi", "--size", "1920x0"}, "--size takes"},
      {{"--out", "x.avi", "--size", "8000x4320"}, "--size takes"},
      {{"--out", "x.avi", "--size", "639x480"}, "at least once"},
      {{"--out", "x.mp4", "--size", "1281x960"}, "even width and height"},
  };
  for (const auto& c : cases) {
    const ChildResult r = show.render(c.args);
    EXPECT_EQ(r.status, 2) << c.says << "\n" << diagnostics(r);
    EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("\nusage: kvtool render"), std::string::npos) << r.err;
    EXPECT_TRUE(show.outputs().empty());
  }
}

// Failures leave no file behind, not even the outputs that could be written.
TEST(Render, FailuresLeaveNothingBehind) {
  const ShowDir show(fixture_endless());
  // A folder that does not exist: known before the show starts.
  ChildResult r = show.render({"--out", "none/x.avi"});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("can't create none/x.avi: No such file or directory"), std::string::npos) << r.err;
  EXPECT_EQ(r.out, "") << "nothing rendered";

  // A position the song never reaches.
  const ShowDir quick(fixture_quick_end());
  r = quick.render({"--out", "x.avi", "--skip-to", "200:0"});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("before the song reached 200:0"), std::string::npos) << r.err;
  EXPECT_TRUE(quick.outputs().empty());

  // An encoder that is not there: said at once.
  r = show.render({"--out", "x.mp4"}, {"PATH=/nonexistent"});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("needs ffmpeg"), std::string::npos) << r.err;
  EXPECT_EQ(r.out, "");
  EXPECT_TRUE(show.outputs().empty());

  // A full disk mid-render (the song never ends; the sound fails as soon as
  // a buffer's worth is flushed): the show stops, and the AVI and the frames
  // that were fine go too.
  SmallDisk disk(64);
  KV_NEED_SMALL_DISK(disk);
  r = show.render({"--out", "x.avi", "--png", "frames", "--wav", disk.file("x.wav"), "--frames", "100000"});
  EXPECT_EQ(r.status, 1) << diagnostics(r);
  EXPECT_NE(r.out.find("C:\\TESSEL\\"), std::string::npos) << "the show was stopped and shut down";
  EXPECT_NE(r.err.find("can't write " + disk.file("x.wav") + ": No space left on device"), std::string::npos)
      << r.err;
  EXPECT_TRUE(show.outputs().empty()) << show.outputs().front();
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(disk.path()), {}), 0)
      << "no temporary file stays";
}

TEST(Render, MissingDataFailsAsTheShowDoes) {
  const ShowDir no_archive(fixture_endless(), false);
  ChildResult r = no_archive.render({"--out", "x.avi", "--wav", "x.wav"});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.out.find("error loading data"), std::string::npos) << r.out;
  // One added line says which file and which folder.
  const std::string in =
      " in the folder " + std::filesystem::canonical(no_archive.dir.path()).string() + "\n";
  EXPECT_NE(r.err.find("kvtool: the data file was kv.dat" + in), std::string::npos) << r.err;
  EXPECT_TRUE(no_archive.outputs().empty());

  const ShowDir no_module(fixture_endless());
  std::filesystem::remove(no_module.file("kv.xm"));
  r = no_module.render({"--out", "x.avi", "--png", "frames"});
  EXPECT_EQ(r.status, 255);
  EXPECT_EQ(r.err.rfind("MIDAS Error: ", 0), 0u) << r.err;
  EXPECT_NE(r.err.find("\nkvtool: the data file was kv.xm in the folder " +
                       std::filesystem::canonical(no_module.dir.path()).string() + "\n"),
            std::string::npos)
      << r.err;
  EXPECT_TRUE(no_module.outputs().empty());
}

// --size: every pixel of the 640x480 view becomes a whole block, the picture
// centred (an odd margin leaves its extra pixel right and below) on black.
TEST(Render, SizeScalesByWholeBlocksCentredOnBlack) {
  const ShowDir show(fixture_endless());
  ChildResult r = show.render({"--png", "view", "--frames", "2", "--skip-to", "1:0"});
  ASSERT_EQ(r.status, 0) << diagnostics(r);
  r = show.render({"--png", "big", "--frames", "2", "--skip-to", "1:0", "--size", "1301x971"});
  ASSERT_EQ(r.status, 0) << diagnostics(r);
  for (const char* name : {"frame_000000.png", "frame_000001.png"}) {
    Picture view, big;
    ASSERT_TRUE(read_png(show.file(std::string("view/") + name), &view));
    ASSERT_TRUE(read_png(show.file(std::string("big/") + name), &big));
    ASSERT_EQ(view.width, 640);
    ASSERT_EQ(big.width, 1301);
    ASSERT_EQ(big.height, 971);
    // Factor 2 (3 would need 1440 columns): margins of 10 and 11 columns, 5 and 6 rows.
    int bad_blocks = 0, bad_margin = 0;
    for (int y = 0; y < big.height; ++y)
      for (int x = 0; x < big.width; ++x) {
        const uint8_t* p = big.at(x, y);
        const int vx = (x - 10) / 2, vy = (y - 5) / 2;
        const bool inside = x >= 10 && y >= 5 && vx < 640 && vy < 480;
        if (!inside)
          bad_margin += p[0] || p[1] || p[2];
        else
          bad_blocks += std::memcmp(p, view.at(vx, vy), 3) != 0;
      }
    EXPECT_EQ(bad_blocks, 0) << name;
    EXPECT_EQ(bad_margin, 0) << name;
    EXPECT_NE(view.rgb, std::vector<uint8_t>(view.rgb.size(), 0)) << "a picture to compare";
  }
}

// The progress line's rate and end count the writing only: a skip runs the
// show alone, far faster, and must not make the end look nearer.
TEST(RenderProgress, RateAndEndFollowTheFramesWritten) {
  setenv("TZ", "UTC0", 1);
  tzset();
  RenderProgress p;
  p.start = 100;
  p.clock_offset = 6 * 3600 - 200;  // steady second 200 is 06:00:00
  const struct {
    double record_start, record_from;
    int64_t frame_limit, shown, written;
    int32_t order, row;
    bool recording;
    const char* line;
  } cases[] = {
      {0, 0, 0, 3000, 0, 1, 0, false, "skipping: 0 frames written, song 01:00, 30 fps, ? left"},
      // Half the song written in 10 s: as long again.
      {190, 0, 0, 600, 600, 5, 32, true,
       "render: 600 frames written, song 05:32, 60 fps, 0:10 left, ends 06:00:10"},
      // From half way (after a skip) to three quarters: half of what is asked.
      {190, 0.5, 0, 3300, 300, 8, 16, true,
       "render: 300 frames written, song 08:16, 30 fps, 0:10 left, ends 06:00:10"},
      // 600 of 800 frames asked for comes first.
      {190, 0, 800, 600, 600, 5, 32, true,
       "render: 600 frames written, song 05:32, 60 fps, 0:03 left, ends 06:00:03"},
      // The first frame has only just been written.
      {200, 0, 0, 1, 1, 0, 0, true, "render: 1 frames written, song 00:00, 0 fps, ? left"},
  };
  for (const auto& c : cases) {
    p.record_start = c.record_start;
    p.record_from = c.record_from;
    p.frame_limit = c.frame_limit;
    char line[160];
    const int n =
        render_progress_format(line, sizeof line, p, 200, c.shown, c.written, c.order, c.row, c.recording);
    EXPECT_EQ(std::string(line), c.line);
    EXPECT_EQ(n, static_cast<int>(std::strlen(c.line)));
  }
}

TEST(RenderScale, SizesAndFactors) {
  const struct {
    const char* text;
    bool ok;
    int width, height;
  } sizes[] = {
      {"1080p", true, 1920, 1080}, {"4K", true, 3840, 2160},        {"720p", true, 1280, 720},
      {"640x480", true, 640, 480}, {"7680x4320", true, 7680, 4320}, {"7681x4320", false, 0, 0},
      {"1920x", false, 0, 0},      {"x1080", false, 0, 0},          {"+1920x1080", false, 0, 0},
      {"1920 x1080", false, 0, 0}, {"0x480", false, 0, 0},          {"", false, 0, 0},
  };
  for (const auto& s : sizes) {
    int w = 0, h = 0;
    EXPECT_EQ(render_parse_size(s.text, &w, &h), s.ok) << s.text;
    if (s.ok) {
      EXPECT_EQ(w, s.width) << s.text;
      EXPECT_EQ(h, s.height) << s.text;
    }
  }
  EXPECT_EQ(render_scale_factor(640, 480, 1920, 1080), 2);  // 1280x960 in 1080p
  EXPECT_EQ(render_scale_factor(640, 480, 3840, 2160), 4);  // 2560x1920 in 4K
  EXPECT_EQ(render_scale_factor(640, 480, 1280, 720), 1);
  EXPECT_EQ(render_scale_factor(640, 480, 639, 2000), 0);
  EXPECT_EQ(render_scale_factor(0, 480, 1920, 1080), 0);
}

// ffmpeg that gives up at once: the render says so, stops, and leaves nothing.
TEST(Render, AnEncoderThatFailsLeavesNothingBehind) {
  const ShowDir show(fixture_endless());
  ASSERT_EQ(std::system(("mkdir -p " + show.file("bin")).c_str()), 0);
  write_file(show.file("bin/ffmpeg"), "#!/bin/sh\nexit 3\n");
  ASSERT_EQ(chmod(show.file("bin/ffmpeg").c_str(), 0755), 0);
  const ChildResult r =
      show.render({"--out", "x.mkv", "--frames", "600"}, {"PATH=" + show.file("bin") + ":/usr/bin:/bin"});
  EXPECT_EQ(r.status, 1) << diagnostics(r);
  EXPECT_NE(r.err.find("can't write x.mkv: ffmpeg"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("status 3"), std::string::npos) << r.err;
  std::vector<std::string> left = show.outputs();
  std::erase(left, "bin");
  EXPECT_TRUE(left.empty()) << left.front();
}

// Stand-ins for ffmpeg that fail in the ways a real one does; each is given
// the stall bound of 2 seconds, so that a stuck one is ended quickly.
TEST(Render, AnEncoderThatMisbehavesIsEndedAndReportedAndLeavesNothing) {
  const ShowDir show(fixture_endless());
  ASSERT_EQ(std::system(("mkdir -p " + show.file("bin")).c_str()), 0);
  // Reads everything, then writes what its last argument names.
  const std::string drain = "for a; do out=$a; done\ncat <&3 >/dev/null & cat <&4 >/dev/null; wait\n";
  const struct {
    const char* what;
    std::string script;
    const char* says;
  } cases[] = {
      {"alive but never reading (a full disk)", "exec sleep 600\n", "ffmpeg took no input for 2 seconds"},
      {"killed", "kill -9 $$\n", "ffmpeg was ended by signal 9 (SIGKILL)"},
      {"terminated after reading a little", "head -c 1000 <&3 >/dev/null; kill -TERM $$\n",
       "ffmpeg was ended by signal 15 (SIGTERM)"},
      {"ending well with nothing written", drain + "exit 0\n", "ffmpeg ended well but wrote an empty file"},
      {"ending well with a damaged file", drain + "printf junk > \"$out\"\nexit 0\n",
       "ffmpeg ended well but the file it wrote is damaged"},
      {"never ending once its input is all sent", drain + "exec sleep 600\n",
       "ffmpeg did not finish within 2 seconds"},
      {"naming the file it writes", "for a; do out=$a; done\necho \"could not write $out\" >&2\nexit 1\n",
       "could not write x.mkv\n"},
  };
  for (const auto& c : cases) {
    write_file(show.file("bin/ffmpeg"), "#!/bin/sh\n" + c.script);
    ASSERT_EQ(chmod(show.file("bin/ffmpeg").c_str(), 0755), 0);
    write_file(show.file("x.mkv"), "older");
    const ChildResult r =
        show.render({"--out", "x.mkv", "--frames", "3"},
                    {"PATH=" + show.file("bin") + ":/usr/bin:/bin", "KVTOOL_ENCODER_STALL_SECONDS=2"});
    EXPECT_EQ(r.status, 1) << c.what << "\n" << diagnostics(r);
    EXPECT_NE(r.err.find("can't write x.mkv: "), std::string::npos) << c.what << "\n" << r.err;
    EXPECT_NE(r.err.find(c.says), std::string::npos) << c.what << "\n" << r.err;
    EXPECT_EQ(r.err.find(".part-"), std::string::npos) << c.what << ": the hidden name is never shown\n"
                                                       << r.err;
    EXPECT_EQ(read_file(show.file("x.mkv")), "older") << c.what;
    std::vector<std::string> left = show.outputs();
    std::erase(left, "bin");
    EXPECT_EQ(left, std::vector<std::string>{"x.mkv"}) << c.what;
  }
}

// Without ffprobe the result of ffmpeg cannot be checked: the render fails
// safe, says so, and the older file stays.
TEST(Render, WithoutFfprobeNothingIsTakenAsWhole) {
  const ShowDir show(fixture_endless());
  ASSERT_EQ(std::system(("mkdir -p " + show.file("bin")).c_str()), 0);
  ASSERT_EQ(symlink("/bin/cat", show.file("bin/cat").c_str()), 0);
  write_file(show.file("bin/ffmpeg"),
             "#!/bin/sh\nfor a; do out=$a; done\ncat <&3 >/dev/null & cat <&4 >/dev/null; wait\n"
             "printf video > \"$out\"\n");
  ASSERT_EQ(chmod(show.file("bin/ffmpeg").c_str(), 0755), 0);
  write_file(show.file("x.mp4"), "older");
  const ChildResult r = show.render({"--out", "x.mp4", "--frames", "3"}, {"PATH=" + show.file("bin")});
  EXPECT_EQ(r.status, 1) << diagnostics(r);
  EXPECT_NE(r.err.find("can't write x.mp4: ffprobe (which comes with ffmpeg) is not on the PATH"),
            std::string::npos)
      << r.err;
  EXPECT_EQ(read_file(show.file("x.mp4")), "older");
}

// The real ffmpeg on a disk that fills: it ends "well" or with its error,
// and either way the file is not taken as the result; the older one stays.
TEST(Render, AFullDiskUnderFfmpegKeepsTheOlderFile) {
  if (!have_program("ffmpeg") || !have_program("ffprobe")) GTEST_SKIP() << "ffmpeg is not installed";
  const ShowDir show(fixture_endless());
  for (const char* name : {"x.mkv", "x.mp4", "x.webm"}) {
    SmallDisk disk(256);
    KV_NEED_SMALL_DISK(disk);
    write_file(disk.file(name), "older");
    disk.fill(8192);
    const ChildResult r =
        show.render({"--out", disk.file(name), "--frames", "30"}, {"KVTOOL_ENCODER_STALL_SECONDS=20"});
    EXPECT_EQ(r.status, 1) << name << "\n" << diagnostics(r);
    EXPECT_NE(r.err.find("can't write " + disk.file(name) + ": ffmpeg"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find(".part-"), std::string::npos) << r.err;
    EXPECT_EQ(read_file(disk.file(name)), "older") << name;
  }
}

// WebM and Matroska through ffmpeg's pipes (the 1080p MP4 is in the slow
// suite): only the output is ever on the disk.
TEST(Render, EncodesWebmAndMkvThroughFfmpeg) {
  if (!have_program("ffmpeg") || !have_program("ffprobe")) GTEST_SKIP() << "ffmpeg is not installed";
  const ShowDir show(fixture_endless());
  const struct {
    const char* name;
    const char* video;
    const char* audio;
  } cases[] = {{"clip.webm", "codec_name=vp9|width=640|height=480", "codec_name=opus"},
               {"clip.mkv", "codec_name=h264|width=640|height=480", "codec_name=aac"}};
  for (const auto& c : cases) {
    const ChildResult r = show.render({"--out", c.name, "--frames", "12"});
    ASSERT_EQ(r.status, 0) << diagnostics(r);
    EXPECT_EQ(show.outputs(), std::vector<std::string>{c.name}) << "no intermediate file";
    const ChildResult probe = run_program(
        {"/bin/sh", "-c",
         std::string("ffprobe -v error -show_entries stream=codec_name,width,height -of compact=p=0 ") +
             c.name},
        show.dir.path());
    ASSERT_EQ(probe.status, 0) << probe.err;
    EXPECT_NE(probe.out.find(c.video), std::string::npos) << probe.out;
    EXPECT_NE(probe.out.find(c.audio), std::string::npos) << probe.out;
    std::filesystem::remove(show.file(c.name));
  }
}

TEST(CaptureTest, WritesFilesThatOtherProgramsRead) {
  TempDir dir;
  const ChildResult r = run_program({KVTOOL_PATH, "capture-test", dir.file("out")});
  ASSERT_EQ(r.status, 0) << diagnostics(r);
  EXPECT_EQ(read_file(dir.file("out/rgb.tga")).size(), 18 + 192000u);
  EXPECT_EQ(read_file(dir.file("out/indexed.tga")).size(), 18 + 768 + 64000u);
  EXPECT_EQ(read_file(dir.file("out/test.avi")).size(), 578128u);

  const ChildResult bad = run_program({KVTOOL_PATH, "capture-test", "/dev/null"});
  EXPECT_EQ(bad.status, 1);
  EXPECT_NE(bad.err.find("not a folder"), std::string::npos) << bad.err;

  if (have_program("ffprobe")) {
    const ChildResult probe = run_program({"/bin/sh", "-c",
                                           "ffprobe -v error -count_frames -show_entries "
                                           "stream=codec_name,width,height,r_frame_rate,nb_read_frames "
                                           "-of compact=p=0 out/test.avi"},
                                          dir.path());
    EXPECT_EQ(probe.out, "codec_name=rawvideo|width=320|height=200|r_frame_rate=25/1|nb_read_frames=3\n")
        << probe.err;
  }
  if (have_program("identify")) {
    const ChildResult id = run_program(
        {"/bin/sh", "-c", "identify -format '%m %wx%h\\n' out/rgb.tga out/indexed.tga"}, dir.path());
    EXPECT_EQ(id.status, 0) << id.err;
    EXPECT_EQ(id.out, "TGA 320x200\nTGA 320x200\n");
  }
}

}  // namespace
