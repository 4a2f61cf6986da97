// The capture writers: TGA stills byte for byte, the AVI recorder's header,
// chunks and index, sizes other than 320x200, and failures reported.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdint>
#include <filesystem>
#include <iterator>
#include <string>
#include <vector>

#include "display/capture.h"
#include "support/child.h"
#include "support/small_disk.h"

namespace {

uint32_t u32(const std::string& b, size_t at) {
  return static_cast<uint8_t>(b[at]) | static_cast<uint8_t>(b[at + 1]) << 8 |
         static_cast<uint8_t>(b[at + 2]) << 16 | static_cast<uint32_t>(static_cast<uint8_t>(b[at + 3])) << 24;
}
uint8_t byte(const std::string& b, size_t at) { return static_cast<uint8_t>(b[at]); }

// A 320x200 frame whose pixel (x, y) is (x + 3y) & 255.
std::vector<uint8_t> ramp_frame(int w = 320, int h = 200) {
  std::vector<uint8_t> p(static_cast<size_t>(w) * h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) p[static_cast<size_t>(y) * w + x] = static_cast<uint8_t>(x + 3 * y);
  return p;
}

std::string record(const std::string& path, int frames, int rate, int w = 320, int h = 200) {
  EXPECT_EQ(avi_open(path.c_str(), w, h, rate), 0);
  const std::vector<uint8_t> frame = ramp_frame(w, h);
  for (int i = 0; i < frames; ++i) EXPECT_EQ(avi_add_frame(frame.data()), 0);
  EXPECT_EQ(avi_close(), 0);
  return read_file(path);
}

struct Field {
  size_t offset;
  uint32_t value;
  const char* what;
};

// The stored header as laid out for a recording of three 320x200 frames at
// 25 frames per second, every 32-bit field.
const Field TEMPLATE_FIELDS[] = {
    {4, 578120, "RIFF size"},
    {16, 192, "hdrl size"},
    {28, 56, "avih size"},
    {32, 40000, "us per frame"},
    {36, 0, "max bytes/s"},
    {40, 0, "padding"},
    {44, 0x810, "flags"},
    {48, 3, "total frames"},
    {52, 0, "initial frames"},
    {56, 1, "streams"},
    {60, 192000, "buffer"},
    {64, 320, "width"},
    {68, 200, "height"},
    {72, 0, "reserved"},
    {84, 0, "reserved"},
    {92, 116, "strl size"},
    {104, 56, "strh size"},
    {116, 0, "stream flags"},
    {120, 0, "priority, language"},
    {124, 0, "initial frames"},
    {128, 40000, "scale"},
    {132, 1000000, "rate"},
    {136, 0, "start"},
    {140, 3, "length"},
    {144, 192000, "stream buffer"},
    {148, 8500, "quality"},
    {152, 0, "sample size"},
    {156, 0, "rect left, top"},
    {160, 320 | 200u << 16, "rect right, bottom"},
    {168, 40, "strf size"},
    {172, 40, "bitmap header size"},
    {176, 320, "bitmap width"},
    {180, 200, "bitmap height"},
    {184, 1 | 24u << 16, "planes, bits"},
    {188, 0, "compression"},
    {192, 192000, "image size"},
    {196, 0, "x resolution"},
    {200, 0, "y resolution"},
    {204, 0, "colours used"},
    {208, 0, "colours important"},
    {216, 1816, "JUNK size"},
    {2040, 576028, "movi size"},
};

const std::pair<size_t, const char*> TEMPLATE_TAGS[] = {
    {0, "RIFF"},   {8, "AVI "},   {12, "LIST"},  {20, "hdrl"},  {24, "avih"},  {88, "LIST"},   {96, "strl"},
    {100, "strh"}, {108, "vids"}, {112, "DIB "}, {164, "strf"}, {212, "JUNK"}, {2036, "LIST"}, {2044, "movi"},
};

TEST(AviRecorder, ThreeFramesAt25MatchTheStoredHeaderAndLayout) {
  TempDir dir;
  const std::string b = record(dir.file("r.avi"), 3, 25);
  ASSERT_EQ(b.size(), 578128u);
  for (const auto& [at, tag] : TEMPLATE_TAGS) EXPECT_EQ(b.substr(at, 4), tag) << at;
  for (const Field& f : TEMPLATE_FIELDS) EXPECT_EQ(u32(b, f.offset), f.value) << f.what << " at " << f.offset;
  for (size_t i = 220; i < 2036; ++i) ASSERT_EQ(byte(b, i), 0) << "JUNK byte " << i;

  // Chunks one after another from 2048, then the index pointing at them.
  for (uint32_t i = 0; i < 3; ++i) {
    const size_t chunk = 2048 + i * (192000 + 8);
    EXPECT_EQ(b.substr(chunk, 4), "00db");
    EXPECT_EQ(u32(b, chunk + 4), 192000u);
  }
  const size_t idx = 2048 + 3 * 192008;
  EXPECT_EQ(b.substr(idx, 4), "idx1");
  EXPECT_EQ(u32(b, idx + 4), 48u);
  for (uint32_t i = 0; i < 3; ++i) {
    const size_t e = idx + 8 + 16 * i;
    EXPECT_EQ(b.substr(e, 4), "00db");
    EXPECT_EQ(u32(b, e + 4), 0x10u);
    EXPECT_EQ(u32(b, e + 8), 4 + i * 192008) << "offset from the movi identifier";
    EXPECT_EQ(b.substr(2044 + u32(b, e + 8), 4), "00db");
    EXPECT_EQ(u32(b, e + 12), 192000u);
  }
}

TEST(AviRecorder, EmptyRecordingAndOtherRates) {
  TempDir dir;
  const std::string empty = record(dir.file("e.avi"), 0, 25);
  ASSERT_EQ(empty.size(), 2056u);
  EXPECT_EQ(u32(empty, 4), 2048u);
  EXPECT_EQ(u32(empty, 2040), 4u);
  EXPECT_EQ(u32(empty, 48), 0u);
  EXPECT_EQ(u32(empty, 140), 0u);
  EXPECT_EQ(empty.substr(2048, 4), "idx1");
  EXPECT_EQ(u32(empty, 2052), 0u);

  const struct {
    int rate;
    uint32_t us;
  } rates[] = {{30, 33333}, {1, 1000000}, {70, 14285}};
  for (const auto& r : rates) {
    const std::string b = record(dir.file("r.avi"), 1, r.rate);
    EXPECT_EQ(u32(b, 32), r.us) << r.rate;
    EXPECT_EQ(u32(b, 128), r.us) << r.rate;
    EXPECT_EQ(u32(b, 132), 1000000u) << "the rate field stays";
  }
}

TEST(AviRecorder, FramesAreGreyRowsBottomUp) {
  TempDir dir;
  std::vector<uint8_t> frame = ramp_frame();
  frame[0] = 200;               // top left
  frame[199 * 320] = 17;        // bottom left
  frame[199 * 320 + 319] = 99;  // bottom right
  ASSERT_EQ(avi_open(dir.file("g.avi").c_str(), 320, 200, 25), 0);
  ASSERT_EQ(avi_add_frame(frame.data()), 0);
  ASSERT_EQ(avi_close(), 0);
  const std::string b = read_file(dir.file("g.avi"));
  const size_t data = 2048 + 8;
  const size_t last_row = data + 199 * 960;
  for (int c = 0; c < 3; ++c) {
    EXPECT_EQ(byte(b, last_row + c), 200) << "top left at the start of the last row";
    EXPECT_EQ(byte(b, data + c), 17) << "bottom left first";
    EXPECT_EQ(byte(b, data + 957 + c), 99);
  }
  // Every converted pixel is its source byte three times.
  for (int r = 0; r < 200; ++r)
    for (int x = 0; x < 320; x += 7)
      for (int c = 0; c < 3; ++c)
        ASSERT_EQ(byte(b, data + r * 960 + 3 * x + c), frame[(199 - r) * 320 + x]) << r << "," << x;
}

// Any other size gets a header that describes it, and DIB rows padded to
// four bytes, as players read them.
TEST(AviRecorder, OtherSizesAreDescribedTruthfully) {
  TempDir dir;
  const std::string b = record(dir.file("s.avi"), 2, 25, 33, 5);
  const uint32_t stride = 100;  // 99 bytes of pixels, one of padding
  const uint32_t f = stride * 5;
  const Field fields[] = {{60, f, "buffer"},
                          {64, 33, "width"},
                          {68, 5, "height"},
                          {144, f, "stream buffer"},
                          {160, 33 | 5u << 16, "rect"},
                          {176, 33, "bitmap width"},
                          {180, 5, "bitmap height"},
                          {192, f, "image size"},
                          {2040, 2 * (f + 8) + 4, "movi size"},
                          {4, 2040 + 2 * (f + 8) + 8 + 32, "RIFF size"}};
  for (const Field& fl : fields) EXPECT_EQ(u32(b, fl.offset), fl.value) << fl.what;
  ASSERT_EQ(b.size(), 2048 + 2 * (f + 8) + 8 + 32u);
  EXPECT_EQ(u32(b, 2052), f);
  const std::vector<uint8_t> src = ramp_frame(33, 5);
  for (uint32_t r = 0; r < 5; ++r) {
    EXPECT_EQ(byte(b, 2056 + r * stride), src[(4 - r) * 33]);
    EXPECT_EQ(byte(b, 2056 + r * stride + 99), 0) << "padding";
  }
  // At 320x200 nothing of the stored header changes; checked above.
}

TEST(AviRecorder, FailuresAreReported) {
  TempDir dir;
  const std::vector<uint8_t> frame = ramp_frame();
  // Nothing open.
  EXPECT_EQ(avi_add_frame(frame.data()), -1);
  EXPECT_EQ(avi_close(), -1);
  // Arguments the recorder cannot honour.
  const std::string path = dir.file("bad.avi");
  EXPECT_EQ(avi_open(path.c_str(), 320, 200, 0), -1);
  EXPECT_EQ(avi_open(path.c_str(), 0, 200, 25), -1);
  EXPECT_EQ(avi_open(path.c_str(), 320, -1, 25), -1);
  EXPECT_EQ(avi_open(path.c_str(), 65535, 65535, 25), -1) << "one frame alone passes the file limit";
  EXPECT_EQ(avi_open(dir.file("no/such/folder.avi").c_str(), 320, 200, 25), -1);
  // One recording at a time; the first one stays intact.
  ASSERT_EQ(avi_open(path.c_str(), 320, 200, 25), 0);
  EXPECT_EQ(avi_open(dir.file("second.avi").c_str(), 320, 200, 25), -1);
  EXPECT_EQ(avi_add_frame(frame.data()), 0);
  EXPECT_EQ(avi_close(), 0);
  EXPECT_EQ(read_file(path).size(), 2048 + 192008 + 8 + 16u);

  // A device is refused before anything is written.
  EXPECT_EQ(avi_open("/dev/full", 320, 200, 25), -1);

  // A full disk: the failure surfaces by avi_close at the latest, and an
  // older recording under the name stays as it was.
  SmallDisk disk(64);
  KV_NEED_SMALL_DISK(disk);
  write_file(disk.file("old.avi"), "older");
  ASSERT_EQ(avi_open(disk.file("old.avi").c_str(), 320, 200, 25), 0);
  int failures = 0;
  for (int i = 0; i < 3; ++i) failures += avi_add_frame(frame.data()) != 0;
  EXPECT_GT(failures, 0) << "a frame larger than the disk cannot be written";
  EXPECT_EQ(avi_close(), -1);
  EXPECT_EQ(read_file(disk.file("old.avi")), "older");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(disk.path()), {}), 1)
      << "no temporary file stays";
  // And the recorder is idle again.
  EXPECT_EQ(avi_close(), -1);
}

TEST(TgaWriters, TrueColourIsBottomUpBlueGreenRed) {
  TempDir dir;
  std::vector<uint8_t> frame(320 * 200 * 4, 0);
  const uint8_t top_left[4] = {10, 20, 30, 99};
  std::copy(top_left, top_left + 4, frame.begin());
  const uint8_t bottom_right[4] = {1, 2, 3, 4};
  std::copy(bottom_right, bottom_right + 4, frame.begin() + (199 * 320 + 319) * 4);
  ASSERT_EQ(tga_write_rgb(dir.file("t.tga").c_str(), frame.data()), 0);
  const std::string b = read_file(dir.file("t.tga"));
  ASSERT_EQ(b.size(), 18 + 192000u);
  const uint8_t header[18] = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x40, 0x01, 0xC8, 0x00, 0x18, 0x00};
  for (int i = 0; i < 18; ++i) EXPECT_EQ(byte(b, i), header[i]) << i;
  const size_t at = 18 + 199 * 960;
  EXPECT_EQ(byte(b, at), 30);
  EXPECT_EQ(byte(b, at + 1), 20);
  EXPECT_EQ(byte(b, at + 2), 10);
  EXPECT_EQ(byte(b, 18 + 957), 3);
  EXPECT_EQ(byte(b, 18 + 958), 2);
  EXPECT_EQ(byte(b, 18 + 959), 1);
}

TEST(TgaWriters, IndexedWritesSizeColourMapAndRowsBottomUp) {
  TempDir dir;
  uint8_t palette[768] = {};
  palette[0] = 63, palette[1] = 0, palette[2] = 32;
  palette[3 * 255] = 1, palette[3 * 255 + 1] = 2, palette[3 * 255 + 2] = 3;
  const int w = 7, h = 3;
  const std::vector<uint8_t> pixels = ramp_frame(w, h);
  ASSERT_EQ(tga_write_indexed(dir.file("i.tga").c_str(), pixels.data(), w, h, palette), 0);
  const std::string b = read_file(dir.file("i.tga"));
  ASSERT_EQ(b.size(), 18 + 768 + static_cast<size_t>(w * h));
  const uint8_t header[18] = {0, 1, 1, 0, 0, 0, 1, 0x18, 0, 0, 0, 0, 7, 0, 3, 0, 8, 8};
  for (int i = 0; i < 18; ++i) EXPECT_EQ(byte(b, i), header[i]) << i;
  EXPECT_EQ(byte(b, 18), 128);  // blue 32 x 4
  EXPECT_EQ(byte(b, 19), 0);
  EXPECT_EQ(byte(b, 20), 252);  // red 63 x 4
  EXPECT_EQ(byte(b, 18 + 765), 12);
  EXPECT_EQ(byte(b, 18 + 767), 4);
  for (int r = 0; r < h; ++r)
    for (int x = 0; x < w; ++x) EXPECT_EQ(byte(b, 18 + 768 + r * w + x), pixels[(h - 1 - r) * w + x]);
}

TEST(TgaWriters, FailuresAreReported) {
  TempDir dir;
  const std::vector<uint8_t> frame(320 * 200 * 4, 5);
  uint8_t palette[768] = {};
  EXPECT_EQ(tga_write_rgb(dir.file("none/t.tga").c_str(), frame.data()), -1);
  EXPECT_EQ(tga_write_rgb("/dev/full", frame.data()), -1);
  EXPECT_EQ(tga_write_indexed("/dev/full", frame.data(), 320, 200, palette), -1);
  const std::string name = dir.file("i.tga");
  for (const auto& [w, h] : {std::pair{0, 10}, {10, 0}, {-5, 10}, {65536, 1}, {1, 70000}})
    EXPECT_EQ(tga_write_indexed(name.c_str(), frame.data(), w, h, palette), -1) << w << "x" << h;
  struct stat st;
  EXPECT_NE(stat(name.c_str(), &st), 0) << "refused sizes create no file";
}

}  // namespace
