// The JPEG decoder against libjpeg's own decode of the same files: grey,
// colour without fancy upsampling, CMYK, and the failures.
#include <gtest/gtest.h>

#include <jpeglib.h>

#include <cstdio>
#include <string>
#include <vector>

#include "assets/encode.h"
#include "assets/jpeg.h"
#include "support/child.h"
#include "support/fixture_data.h"

namespace {

struct Reference {
  int width = 0, height = 0, components = 0;
  J_COLOR_SPACE space = JCS_UNKNOWN;
  std::vector<uint8_t> pixels;
};

// libjpeg straight from memory, with the settings the decoder uses.
Reference reference_decode(const std::vector<uint8_t>& file, bool fancy) {
  jpeg_decompress_struct cinfo;
  jpeg_error_mgr err;
  cinfo.err = jpeg_std_error(&err);
  jpeg_create_decompress(&cinfo);
  jpeg_mem_src(&cinfo, file.data(), static_cast<unsigned long>(file.size()));
  jpeg_read_header(&cinfo, TRUE);
  cinfo.do_fancy_upsampling = fancy ? TRUE : FALSE;
  jpeg_start_decompress(&cinfo);
  Reference r;
  r.width = static_cast<int>(cinfo.output_width);
  r.height = static_cast<int>(cinfo.output_height);
  r.components = cinfo.output_components;
  r.space = cinfo.out_color_space;
  const size_t row = static_cast<size_t>(r.width) * r.components;
  r.pixels.resize(row * r.height);
  while (cinfo.output_scanline < cinfo.output_height) {
    JSAMPROW line = r.pixels.data() + cinfo.output_scanline * row;
    jpeg_read_scanlines(&cinfo, &line, 1);
  }
  jpeg_finish_decompress(&cinfo);
  jpeg_destroy_decompress(&cinfo);
  return r;
}

// The file holds another member's bytes, then the JPEG, then more bytes, as
// inside an archive; returns the JPEG's offset.
uint32_t store(const TempDir& dir, const std::vector<uint8_t>& jpeg) {
  const std::string before(333, '\x11');
  write_file(dir.file("kv.dat"), before + std::string(jpeg.begin(), jpeg.end()) + std::string(5000, '\xD9'));
  return static_cast<uint32_t>(before.size());
}

std::vector<uint8_t> pattern(int w, int h, int components) {
  std::vector<uint8_t> p(static_cast<size_t>(w) * h * components);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w * components; ++x)
      p[static_cast<size_t>(y) * w * components + x] = static_cast<uint8_t>((x * 5) ^ (y * 3) ^ (x * y >> 4));
  return p;
}

TEST(JpegDecode, GreyFileMatchesTheLibrarysOwnDecode) {
  TempDir dir;
  const std::vector<uint8_t> file = jpeg_encode_grey(256, 256, pattern(256, 256, 1).data(), 80);
  const uint32_t offset = store(dir, file);
  ImageRecord record{};
  ASSERT_EQ(jpeg_decode(dir.file("kv.dat").c_str(), offset, &record), 1);
  const Reference ref = reference_decode(file, false);
  EXPECT_EQ(record.kind, IMG_GREY);
  EXPECT_EQ(record.width, 256);
  EXPECT_EQ(record.height, 256);
  EXPECT_EQ(std::vector<uint8_t>(record.pixels, record.pixels + 65536), ref.pixels);
  EXPECT_EQ(record.pal_dac, nullptr);
  image_free(&record);
}

TEST(JpegDecode, ColourFileIsRedGreenBlueWithPlainUpsampling) {
  TempDir dir;
  const int w = 33, h = 17;  // odd sizes exercise the edges of the 2x2 chroma
  const std::vector<uint8_t> file = jpeg_encode_rgb(w, h, pattern(w, h, 3).data(), 90);
  const uint32_t offset = store(dir, file);
  ImageRecord record{};
  ASSERT_EQ(jpeg_decode(dir.file("kv.dat").c_str(), offset, &record), 1);
  const Reference plain = reference_decode(file, false);
  ASSERT_NE(plain.pixels, reference_decode(file, true).pixels)
      << "the file cannot tell the upsamplings apart";
  EXPECT_EQ(record.kind, IMG_RGB);
  EXPECT_EQ(record.width, w);
  EXPECT_EQ(record.height, h);
  EXPECT_EQ(std::vector<uint8_t>(record.pixels, record.pixels + w * h * 3), plain.pixels);
  image_free(&record);
}

TEST(JpegDecode, CmykFileKeepsFourBytesAndLeavesTheKindAlone) {
  TempDir dir;
  const std::vector<uint8_t> file = fixture_cmyk_jpeg(16, 8);
  const uint32_t offset = store(dir, file);
  ImageRecord record{};
  record.kind = IMG_GREY;
  ASSERT_EQ(jpeg_decode(dir.file("kv.dat").c_str(), offset, &record), 1);
  const Reference ref = reference_decode(file, false);
  ASSERT_EQ(ref.components, 4);
  EXPECT_EQ(record.kind, IMG_GREY);
  EXPECT_EQ(std::vector<uint8_t>(record.pixels, record.pixels + 16 * 8 * 4), ref.pixels);
  image_free(&record);
}

TEST(JpegDecode, FailuresPrintOnStandardErrorAndReturnZero) {
  TempDir dir;
  const std::vector<uint8_t> grey = jpeg_encode_grey(64, 64, pattern(64, 64, 1).data());
  struct Case {
    const char* what;
    std::string file;  // "-": no file
    uint32_t offset;
    const char* err_holds;
  };
  const std::vector<Case> cases = {
      {"no archive", "-", 0, "can't open kv.dat\n"},
      {"not a JPEG", std::string(18, '\0') + std::string(4096, 'p'), 0, "Not a JPEG file"},
      {"offset past the end", std::string(grey.begin(), grey.end()), 100000, "Empty input file"},
      {"offset inside the JPEG", std::string(grey.begin(), grey.end()), 7, "Not a JPEG file"},
      // Decoded whole, then a marker of impossible length before the end
      // marker: the error comes after the pixel block was taken, which the
      // recovery path must free (the sanitizer build sees a leak).
      {"a broken marker after the picture",
       std::string(grey.begin(), grey.end() - 2) + std::string("\xFF\xDB\x00\x01\xFF\xD9", 6), 0,
       "Bogus marker length"},
  };
  for (const Case& c : cases) {
    if (c.file != "-")
      write_file(dir.file("kv.dat"), c.file);
    else
      std::remove(dir.file("kv.dat").c_str());
    const uint32_t offset = c.offset;
    ChildResult r = run_in_child(
        [offset] {
          ImageRecord record{};
          const int result = jpeg_decode("kv.dat", offset, &record);
          std::printf("%d %p", result, static_cast<void*>(record.pixels));
        },
        dir.path());
    EXPECT_EQ(r.status, 0) << c.what;
    EXPECT_EQ(r.out, "0 (nil)") << c.what;
    EXPECT_NE(r.err.find(c.err_holds), std::string::npos) << c.what << ": " << r.err;
  }
  EXPECT_EQ(run_in_child([] {}, dir.path()).err, "");
}

TEST(JpegDecode, ATruncatedFileIsOnlyAWarning) {
  TempDir dir;
  const std::vector<uint8_t> whole = jpeg_encode_grey(64, 64, pattern(64, 64, 1).data());
  write_file(dir.file("kv.dat"), std::string(whole.begin(), whole.begin() + whole.size() / 2));
  ChildResult r = run_in_child(
      [] {
        ImageRecord record{};
        const int result = jpeg_decode("kv.dat", 0, &record);
        std::printf("%d %dx%d", result, record.width, record.height);
        image_free(&record);
      },
      dir.path());
  EXPECT_EQ(r.out, "1 64x64");
  EXPECT_NE(r.err.find("Premature end of JPEG file"), std::string::npos) << r.err;
}

}  // namespace
