// The default data: the generated kv.dat loads as the show loads it, every
// picture keeps its size, format and role, the tables the show reads as
// numbers have the right shape, and the bytes repeat from run to run.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "assets/archive.h"
#include "assets/catalogue.h"
#include "assets/jpeg.h"
#include "assets/tga.h"
#include "content/content.h"
#include "content/font.h"
#include "support/child.h"

namespace {

// The least size of each picture: every rectangle the effects read lies inside.
struct MinSize {
  const char* member;
  int width;
  int height;
};
const MinSize kMinSizes[] = {
    {"pic1.tga", 640, 400},   {"pic7.tga", 640, 400},     {"wavnoize.tga", 640, 500},
    {"junkn1.tga", 640, 250}, {"tvjunk1.tga", 400, 400},  {"myface1.tga", 400, 400},
    {"to1.tga", 300, 60},     {"titles.tga", 318, 24},    {"ascii.tga", 640, 560},
    {"lines1.tga", 64, 400},  {"lines2.tga", 740, 410},   {"lines3.tga", 450, 410},
    {"lines4.tga", 400, 130}, {"circles.tga", 1300, 450}, {"int1.tga", 256, 256},
    {"int1_.tga", 256, 256},  {"32lines.tga", 256, 264},  {"mapper.jpg", 256, 256},
    {"mixer.jpg", 640, 800},
};

// The build's own kv.dat (the data target runs before the tests), read as
// the show reads it.
class ContentTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* why = nullptr;
    ASSERT_TRUE(archive_read_directory(archive().c_str(), &dir_, &why))
        << archive() << ": " << (why ? why : "") << " (build the 'data' target first)";
  }
  static std::string archive() { return std::string(KV_DATA_DIR) + "/kv.dat"; }
  // Decodes one member as the show would.
  ImageRecord decode(const std::string& member) {
    std::string name = member;
    for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    int index = archive_find(dir_, name.c_str());
    EXPECT_GE(index, 0) << name;
    ImageRecord rec{};
    if (index < 0) return rec;
    uint32_t offset = static_cast<uint32_t>(archive_offset_of(dir_, index));
    if (name.size() > 3 && name.substr(name.size() - 3) == "JPG") {
      EXPECT_EQ(jpeg_decode(archive().c_str(), offset, &rec), 1) << name;
    } else {
      EXPECT_EQ(tga_decode(archive().c_str(), offset, &rec, dir_.sizes[index]), 0) << name;
    }
    return rec;
  }

  ArchiveDirectory dir_{};
};

TEST_F(ContentTest, MakeDataRepeatsTheBuildsBytes) {
  TempDir out;
  const ChildResult made = run_program({KVTOOL_PATH, "make-data", out.file("data")});
  ASSERT_EQ(made.status, 0) << made.err;
  const std::string built = read_file(archive());
  const std::string again = read_file(out.file("data/kv.dat"));
  EXPECT_EQ(again.size(), built.size());
  EXPECT_TRUE(again == built) << "kvtool make-data produced different bytes from the build's kv.dat";
}

TEST_F(ContentTest, TheShowLoadsTheArchiveWithFortyTwoDots) {
  const ChildResult r = run_in_child(
      [] {
        archive_open();
        load_tables();
        load_images();
      },
      KV_DATA_DIR);
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_EQ(r.out, std::string(42, '.'));
  EXPECT_EQ(r.err, "");
}

// Generating in this process gives what the build's archive holds: the
// catalogue's members in order, at their sizes, TGAs pixel for pixel.
TEST_F(ContentTest, GeneratedPicturesFollowTheCatalogueAndMatchTheArchive) {
  std::vector<ContentPicture> pictures;
  std::string error;
  ASSERT_TRUE(content_pictures(FONT_DEFAULT_DIR, &pictures, &error)) << error;
  ASSERT_EQ(pictures.size(), static_cast<size_t>(CATALOGUE_COUNT));
  const CatalogueEntry* entries = catalogue_entries();
  int indexed = 0;
  for (int i = 0; i < CATALOGUE_COUNT; ++i) {
    const ContentPicture& p = pictures[i];
    EXPECT_STREQ(p.member, entries[i].member);
    ASSERT_EQ(p.pixels.size(), static_cast<size_t>(p.width) * p.height) << p.member;
    EXPECT_GE(p.pixels.size(), entries[i].min_pixels) << p.member;
    if (entries[i].width) {
      EXPECT_EQ(p.width, entries[i].width) << p.member;
      EXPECT_EQ(p.height, entries[i].height) << p.member;
    }
    ImageRecord rec = decode(p.member);
    ASSERT_NE(rec.pixels, nullptr) << p.member;
    ASSERT_EQ(rec.width, p.width) << p.member;
    ASSERT_EQ(rec.height, p.height) << p.member;
    if (p.format != PICTURE_JPEG) {
      EXPECT_EQ(rec.kind, p.format == PICTURE_TGA_INDEXED ? IMG_INDEXED : IMG_GREY) << p.member;
      EXPECT_EQ(0, std::memcmp(rec.pixels, p.pixels.data(), p.pixels.size())) << p.member;
      indexed += p.format == PICTURE_TGA_INDEXED;
    } else {
      EXPECT_EQ(rec.kind, IMG_GREY) << p.member;
    }
    image_free(&rec);
  }
  EXPECT_GE(indexed, 1) << "some members take the colour-mapped TGA path";
  for (const MinSize& m : kMinSizes) {
    auto it = std::find_if(pictures.begin(), pictures.end(),
                           [&](const ContentPicture& p) { return std::strcmp(p.member, m.member) == 0; });
    ASSERT_NE(it, pictures.end()) << m.member;
    EXPECT_GE(it->width, m.width) << m.member;
    EXPECT_GE(it->height, m.height) << m.member;
  }
}

// No flat placeholder: every picture spans a wide range with real variation,
// and no two pictures (animation frames included) are the same. The widest
// demand is not the whole 0..255: the hall and the height map stay below
// the middle on purpose, since their layers add them to themselves.
TEST_F(ContentTest, EveryPictureIsDistinctAndFarFromFlat) {
  std::set<uint64_t> seen;
  const CatalogueEntry* entries = catalogue_entries();
  for (int i = 0; i < CATALOGUE_COUNT; ++i) {
    const char* member = entries[i].member;
    ImageRecord rec = decode(member);
    ASSERT_NE(rec.pixels, nullptr) << member;
    const size_t n = static_cast<size_t>(rec.width) * rec.height;
    uint8_t mn = 255, mx = 0;
    double sum = 0, sum2 = 0;
    uint64_t hash = 1469598103934665603ULL;  // FNV-1a over the pixels
    for (size_t k = 0; k < n; ++k) {
      uint8_t v = rec.pixels[k];
      mn = std::min(mn, v);
      mx = std::max(mx, v);
      sum += v;
      sum2 += static_cast<double>(v) * v;
      hash = (hash ^ v) * 1099511628211ULL;
    }
    double sd = std::sqrt(sum2 / n - (sum / n) * (sum / n));
    EXPECT_GE(mx - mn, 100) << member;
    EXPECT_GE(sd, 20.0) << member;
    EXPECT_TRUE(seen.insert(hash).second) << member << " repeats another picture";
    image_free(&rec);
  }
}

// The show reads mapper.jpg as 65536 steps of one motion: after the JPEG
// round trip it must still be a smooth curve over the whole range.
TEST_F(ContentTest, WaveTableDecodesAsOneSmoothCurve) {
  ImageRecord rec = decode("mapper.jpg");
  ASSERT_EQ(rec.kind, IMG_GREY);
  ASSERT_GE(static_cast<int>(rec.width) * rec.height, 65536);
  int lo = 255, hi = 0, worst_step = 0, worst_bend = 0;
  for (int i = 0; i < 65536; ++i) {
    lo = std::min<int>(lo, rec.pixels[i]);
    hi = std::max<int>(hi, rec.pixels[i]);
    if (i > 0) worst_step = std::max(worst_step, std::abs(rec.pixels[i] - rec.pixels[i - 1]));
    if (i > 1)
      worst_bend = std::max(worst_bend, std::abs(rec.pixels[i] - 2 * rec.pixels[i - 1] + rec.pixels[i - 2]));
  }
  EXPECT_LE(lo, 20);
  EXPECT_GE(hi, 235);
  EXPECT_LE(worst_step, 8);
  EXPECT_LE(worst_bend, 4);
  image_free(&rec);
}

// Share of a sample of mask values at or below each quarter of the range:
// an even share means the threshold sweeps an even area per step.
void expect_even_spread(const uint8_t* values, size_t count, size_t stride, const char* what) {
  size_t quarter[4] = {};
  size_t n = 0;
  for (size_t i = 0; i < count; i += stride, ++n) ++quarter[values[i] / 64];
  for (int q = 0; q < 4; ++q) {
    double share = static_cast<double>(quarter[q]) / n;
    EXPECT_NEAR(share, 0.25, 0.06) << what << " quarter " << q;
  }
}

TEST_F(ContentTest, MasksSweepEvenlyThroughTheirWholeRange) {
  ImageRecord fade = decode("fade.tga");
  ASSERT_EQ(fade.width, 640);
  ASSERT_EQ(fade.height, 400);
  const uint8_t* f = fade.pixels;
  EXPECT_EQ(*std::min_element(f, f + 256000), 0);
  EXPECT_EQ(*std::max_element(f, f + 256000), 255);
  expect_even_spread(f, 256000, 1, "fade");
  // It opens from the middle: the centre goes first, the corners last.
  EXPECT_LT(f[200 * 640 + 320], 16);
  EXPECT_GT(f[0], 200);
  EXPECT_GT(f[399 * 640 + 639], 200);

  ImageRecord mixer = decode("mixer.jpg");
  ASSERT_EQ(mixer.kind, IMG_GREY);
  ASSERT_GE(static_cast<int>(mixer.width) * mixer.height, 511615);
  const uint8_t* m = mixer.pixels;
  expect_even_spread(m + 2 * 640, 398 * 640, 1, "mixer rows 0..399");
  std::vector<uint8_t> slow;
  for (int row = 2; row < 800; row += 2) slow.insert(slow.end(), m + row * 640, m + row * 640 + 640);
  expect_even_spread(slow.data(), slow.size(), 1, "mixer even rows");
  // The band sweep: the first 895 values climb in ramps across the range.
  int rises = 0;
  for (int i = 1; i < 895; ++i) rises += m[i] + 3 >= m[i - 1];
  EXPECT_GT(rises, 895 * 9 / 10);
  expect_even_spread(m, 895, 1, "band sweep");
  image_free(&fade);
  image_free(&mixer);
}

TEST(ContentColourTable, IdentityAtLevel128DarkBelowBrightAbove) {
  std::vector<uint8_t> t = content_colour_table();
  ASSERT_EQ(t.size(), 65536u);
  for (int v = 0; v < 256; ++v) {
    EXPECT_EQ(t[128 * 256 + v], v);
    EXPECT_EQ(t[0 * 256 + v], 0);
    EXPECT_EQ(t[255 * 256 + v], 255);
    for (int level = 1; level < 256; ++level) {
      ASSERT_GE(t[level * 256 + v], t[(level - 1) * 256 + v]) << "level " << level << " value " << v;
      if (level < 128) {
        ASSERT_LE(t[level * 256 + v], v);
      } else {
        ASSERT_GE(t[level * 256 + v], v);
      }
    }
  }
  // A shading source of 255 reads row 127: nearly the picture unchanged.
  EXPECT_GE(t[127 * 256 + 200], 197);
}

TEST(ContentFonts, AMissingFontNamesTheFileAndThePackage) {
  TempDir empty;
  std::vector<ContentPicture> pictures;
  std::string error;
  EXPECT_FALSE(content_pictures(empty.path(), &pictures, &error));
  EXPECT_NE(error.find(empty.path() + "/DejaVuSans-Bold.ttf"), std::string::npos) << error;
  EXPECT_NE(error.find("fonts-dejavu-core"), std::string::npos) << error;
  EXPECT_FALSE(content_make_data(empty.file("out"), empty.path(), &error));
  EXPECT_FALSE(std::filesystem::exists(empty.file("out")));
}

TEST(ContentTool, MakeDataRefusesBadArgumentsAndUnwritableFolders) {
  TempDir dir;
  ChildResult none = run_program({KVTOOL_PATH, "make-data"});
  EXPECT_EQ(none.status, 2);
  EXPECT_NE(none.err.find("usage: kvtool make-data DIR"), std::string::npos) << none.err;
  write_file(dir.file("plain"), "x");
  ChildResult blocked = run_program({KVTOOL_PATH, "make-data", dir.file("plain")});
  EXPECT_EQ(blocked.status, 1);
  EXPECT_NE(blocked.err.find(dir.file("plain")), std::string::npos) << blocked.err;
}

TEST_F(ContentTest, ContactSheetDrawsTheArchiveAndRefusesBrokenOnes) {
  TempDir out;
  ChildResult r = run_program({KVTOOL_PATH, "contact-sheet", archive(), out.file("sheet.png")});
  ASSERT_EQ(r.status, 0) << r.err;
  std::string png = read_file(out.file("sheet.png"));
  ASSERT_GT(png.size(), 8u);
  EXPECT_EQ(png.substr(1, 3), "PNG");

  ChildResult missing = run_program({KVTOOL_PATH, "contact-sheet", out.file("none.dat"), out.file("x.png")});
  EXPECT_EQ(missing.status, 1);
  EXPECT_NE(missing.err.find("none.dat"), std::string::npos) << missing.err;

  // The same archive without one catalogue member: the sheet names it.
  const ArchiveDirectory& dir = dir_;
  const std::string bytes = read_file(archive());
  std::vector<ArchiveMember> members;
  for (int i = 0; i < dir.count; ++i) {
    if (std::strcmp(dir.names[i], "ALIEN.TGA") == 0) continue;
    const char* start = bytes.data() + archive_offset_of(dir, i);
    members.push_back({dir.names[i], std::vector<uint8_t>(start, start + dir.sizes[i])});
  }
  std::string error;
  ASSERT_TRUE(archive_build(out.file("short.dat"), members, &error)) << error;
  ChildResult partial = run_program({KVTOOL_PATH, "contact-sheet", out.file("short.dat"), out.file("y.png")});
  EXPECT_EQ(partial.status, 1);
  EXPECT_NE(partial.err.find("ALIEN.TGA"), std::string::npos) << partial.err;
  EXPECT_TRUE(read_file(out.file("y.png")).empty());
}

}  // namespace
