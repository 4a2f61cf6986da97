// The TGA decoder: row order and byte order of each type, the colour-map
// inversion, and every way a member is refused.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "assets/encode.h"
#include "assets/tga.h"
#include "support/child.h"

namespace {

std::string header(int type, int w, int h, int id_length = 0, int descriptor = 0) {
  std::string s(18, '\0');
  s[0] = static_cast<char>(id_length);
  s[2] = static_cast<char>(type);
  s[12] = static_cast<char>(w & 0xFF);
  s[13] = static_cast<char>(w >> 8);
  s[14] = static_cast<char>(h & 0xFF);
  s[15] = static_cast<char>(h >> 8);
  s[16] = static_cast<char>(type == 2 ? 24 : 8);
  s[17] = static_cast<char>(descriptor);
  return s;
}

std::string grey_map() {
  std::string m;
  for (int i = 0; i < 256; ++i) m += {static_cast<char>(i), static_cast<char>(i), static_cast<char>(i)};
  return m;
}

// Decodes bytes stored at offset in a file of their own; keeps the record.
struct Decoded {
  int result;
  ImageRecord record{};
};

class TgaTest : public ::testing::Test {
 protected:
  Decoded decode(const std::string& member, uint32_t size = TGA_ANY_SIZE, const std::string& before = "") {
    write_file(dir_.file("kv.dat"), before + member + std::string(64, '\x5A'));
    Decoded d;
    d.result = tga_decode(dir_.file("kv.dat").c_str(), static_cast<uint32_t>(before.size()), &d.record, size);
    records_.push_back(d.record);
    return d;
  }
  std::vector<uint8_t> pixels(const Decoded& d, size_t bytes_per_pixel = 1) {
    const uint8_t* p = d.record.pixels;
    return std::vector<uint8_t>(p, p + size_t{d.record.width} * d.record.height * bytes_per_pixel);
  }
  void TearDown() override {
    for (ImageRecord& r : records_) image_free(&r);
  }
  TempDir dir_;
  std::vector<ImageRecord> records_;
};

TEST_F(TgaTest, GreyRowsAreStoredBottomFirst) {
  const Decoded d = decode(header(3, 2, 2) + "\x0A\x14\x1E\x28", TGA_ANY_SIZE, "prefix");
  ASSERT_EQ(d.result, 0);
  EXPECT_EQ(d.record.kind, IMG_GREY);
  EXPECT_EQ(d.record.width, 2);
  EXPECT_EQ(d.record.height, 2);
  EXPECT_EQ(pixels(d), (std::vector<uint8_t>{30, 40, 10, 20}));
  EXPECT_EQ(d.record.pal_dac, nullptr);
}

TEST_F(TgaTest, TrueColourTurnsBlueGreenRedIntoRedGreenBlue) {
  Decoded d = decode(header(2, 1, 1) + "\x01\x02\x03");
  ASSERT_EQ(d.result, 0);
  EXPECT_EQ(d.record.kind, IMG_RGB);
  EXPECT_EQ(pixels(d, 3), (std::vector<uint8_t>{3, 2, 1}));

  // Two rows of two: row order and byte order together.
  d = decode(header(2, 2, 2) + "\x01\x02\x03\x04\x05\x06" + "\x07\x08\x09\x0A\x0B\x0C");
  ASSERT_EQ(d.result, 0);
  EXPECT_EQ(pixels(d, 3), (std::vector<uint8_t>{9, 8, 7, 12, 11, 10, 3, 2, 1, 6, 5, 4}));
}

TEST_F(TgaTest, ColourMappedPixelsAndPalettesAreInverted) {
  std::string map = grey_map();
  map[0] = '\xFF';  // entry 0: blue 255, green 128, red 4
  map[1] = '\x80';
  map[2] = '\x04';
  map[765] = '\x10';  // entry 255: blue 16, green 32, red 64
  map[766] = '\x20';
  map[767] = '\x40';
  // 3 x 2, bottom row first: indices 0 1 2 / 253 254 255.
  const Decoded d = decode(header(1, 3, 2) + map + std::string("\x00\x01\x02\xFD\xFE\xFF", 6));
  ASSERT_EQ(d.result, 0);
  EXPECT_EQ(d.record.kind, IMG_INDEXED);  // untouched: a fresh record is already 0
  EXPECT_EQ(pixels(d), (std::vector<uint8_t>{2, 1, 0, 255, 254, 253}));
  ASSERT_NE(d.record.pal_planes, nullptr);
  ASSERT_NE(d.record.pal_dac, nullptr);
  const uint8_t* planes = d.record.pal_planes;
  const uint8_t* dac = d.record.pal_dac;
  EXPECT_EQ(planes[255], 255);
  EXPECT_EQ(planes[511], 128);
  EXPECT_EQ(planes[767], 4);
  EXPECT_EQ(dac[765], 1);  // stored 255 is file index 0, shifted to 6 bits
  EXPECT_EQ(dac[766], 32);
  EXPECT_EQ(dac[767], 63);
  EXPECT_EQ(dac[0], 64 >> 2);  // stored 0 is file index 255
  EXPECT_EQ(dac[1], 32 >> 2);
  EXPECT_EQ(dac[2], 16 >> 2);
  EXPECT_EQ(planes[0], 16);
  EXPECT_EQ(dac[3 * 100], (155) >> 2);  // a grey entry lands at its inverse
}

TEST_F(TgaTest, ColourMappedKindIsLeftAsTheRecordHadIt) {
  write_file(dir_.file("kv.dat"), header(1, 1, 1) + grey_map() + "\x07");
  ImageRecord record{};
  record.kind = IMG_GREY;
  ASSERT_EQ(tga_decode(dir_.file("kv.dat").c_str(), 0, &record), 0);
  records_.push_back(record);
  EXPECT_EQ(record.kind, IMG_GREY);
  EXPECT_EQ(record.pixels[0], 248);
}

TEST_F(TgaTest, HeaderFieldsBeyondTypeAndSizeAreIgnored) {
  // Top-to-bottom descriptor bit: still read bottom row first.
  Decoded d = decode(header(3, 1, 2, 0, 0x20) + "\x01\x02");
  ASSERT_EQ(d.result, 0);
  EXPECT_EQ(pixels(d), (std::vector<uint8_t>{2, 1}));
  // An ID field is not skipped: its bytes are taken as pixels.
  d = decode(header(3, 2, 1, 2) + "ID\x05\x06");
  ASSERT_EQ(d.result, 0);
  EXPECT_EQ(pixels(d), (std::vector<uint8_t>{'I', 'D'}));
  // A colour map declared shorter than 256 entries is still read as 256.
  std::string h = header(1, 1, 1);
  h[5] = 2;
  h[6] = 0;
  d = decode(h + grey_map() + "\x03");
  ASSERT_EQ(d.result, 0);
  EXPECT_EQ(pixels(d), (std::vector<uint8_t>{252}));
}

TEST_F(TgaTest, RefusedMembersReturnMinusOneAndLeaveTheRecordAlone) {
  struct Case {
    const char* what;
    std::string member;
    uint32_t size;
  };
  const std::vector<Case> cases = {
      {"zero width", header(3, 0, 4), TGA_ANY_SIZE},
      {"zero height", header(3, 4, 0), TGA_ANY_SIZE},
      {"run-length grey", header(11, 2, 2) + "\x83\x10", TGA_ANY_SIZE},
      {"run-length colour", header(10, 2, 2) + "\x83\x10\x20\x30", TGA_ANY_SIZE},
      {"unknown type", header(0, 2, 2) + "abcd", TGA_ANY_SIZE},
      {"grey member shorter than its pixels", header(3, 4, 4) + std::string(16, 'p'), 18 + 15},
      {"colour member shorter than its pixels", header(2, 2, 2) + std::string(12, 'p'), 18 + 11},
      {"colour map cut short", header(1, 1, 1) + grey_map() + "x", 18 + 700},
      {"pixels cut short", header(1, 2, 1) + grey_map() + "xy", 18 + 768 + 1},
      {"header cut short", header(3, 1, 1) + "x", 17},
  };
  for (const Case& c : cases) {
    const Decoded d = decode(c.member, c.size);
    EXPECT_EQ(d.result, -1) << c.what;
    EXPECT_EQ(d.record.pixels, nullptr) << c.what;
    EXPECT_EQ(d.record.width, 0) << c.what;
  }
}

TEST_F(TgaTest, ReadsPastTheEndOfTheFileFail) {
  // Without a member size, the end of the file is the limit.
  write_file(dir_.file("kv.dat"), header(3, 100, 100) + std::string(9999, 'p'));
  ImageRecord record{};
  EXPECT_EQ(tga_decode(dir_.file("kv.dat").c_str(), 0, &record), -1);
  EXPECT_EQ(tga_decode(dir_.file("kv.dat").c_str(), 5000000, &record), -1);
  EXPECT_EQ(tga_decode(dir_.file("missing.dat").c_str(), 0, &record), -1);
  EXPECT_EQ(record.pixels, nullptr);
}

TEST_F(TgaTest, EncodersRoundTripThroughTheDecoder) {
  const int w = 37, h = 23;
  std::vector<uint8_t> picture(w * h);
  for (int i = 0; i < w * h; ++i) picture[i] = static_cast<uint8_t>(i * 7 + i / w);
  for (bool indexed : {false, true}) {
    const std::vector<uint8_t> file =
        indexed ? tga_encode_indexed_grey(w, h, picture.data()) : tga_encode_grey(w, h, picture.data());
    const Decoded d = decode(std::string(file.begin(), file.end()), static_cast<uint32_t>(file.size()));
    ASSERT_EQ(d.result, 0) << indexed;
    EXPECT_EQ(d.record.kind, indexed ? IMG_INDEXED : IMG_GREY);
    EXPECT_EQ(pixels(d), picture) << indexed;
    if (indexed) {
      // The grey map is laid out so that the palette of stored v is grey v.
      EXPECT_EQ(d.record.pal_planes[200], 200);
      EXPECT_EQ(d.record.pal_dac[3 * 200], 200 >> 2);
    }
  }
  EXPECT_TRUE(tga_encode_grey(0, 5, picture.data()).empty());
  EXPECT_TRUE(tga_encode_indexed_grey(70000, 1, picture.data()).empty());
}

}  // namespace
