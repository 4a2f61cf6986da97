// The catalogue at start-up: the 42 dots of a complete load, the records and
// tables it leaves, and every way a broken archive ends the run.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "assets/archive.h"
#include "assets/catalogue.h"
#include "assets/encode.h"
#include "support/child.h"
#include "support/fixture_data.h"

namespace {

std::string dots(int n) { return std::string(static_cast<size_t>(n), '.'); }

std::vector<uint8_t> as_bytes(const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); }

std::vector<uint8_t> grey_tga(int w, int h) {
  std::vector<uint8_t> p(static_cast<size_t>(w) * h, 77);
  return tga_encode_grey(w, h, p.data());
}

std::vector<uint8_t> tga_header_only(int type, int w, int h, size_t data_bytes) {
  std::vector<uint8_t> t(18 + data_bytes, 5);
  std::memset(t.data(), 0, 18);
  t[2] = static_cast<uint8_t>(type);
  t[12] = static_cast<uint8_t>(w);
  t[13] = static_cast<uint8_t>(w >> 8);
  t[14] = static_cast<uint8_t>(h);
  t[15] = static_cast<uint8_t>(h >> 8);
  return t;
}

std::vector<uint8_t> grey_jpeg(int w, int h) {
  std::vector<uint8_t> p(static_cast<size_t>(w) * h, 128);
  return jpeg_encode_grey(w, h, p.data());
}

std::vector<uint8_t> rgb_jpeg(int w, int h) {
  std::vector<uint8_t> p(static_cast<size_t>(w) * h * 3, 128);
  return jpeg_encode_rgb(w, h, p.data());
}

// Changes one directory entry of a built archive in place: its name, or the
// size the directory states.
void patch_entry(std::string& raw, const std::string& name, const std::string& new_name,
                 int64_t new_size = -1) {
  const int count = static_cast<uint8_t>(raw.back()) ^ ARCHIVE_NAME_KEY;
  const size_t start = raw.size() - 1 - 17 * static_cast<size_t>(count);
  for (int i = 0; i < count; ++i) {
    char* e = raw.data() + start + 17 * i;
    char field[14] = {};
    for (int k = 0; k < 13; ++k) field[k] = static_cast<char>(e[k] ^ ARCHIVE_NAME_KEY);
    if (name != field) continue;
    if (!new_name.empty()) {
      std::memset(field, 0, sizeof field);
      std::memcpy(field, new_name.data(), new_name.size());
      for (int k = 0; k < 13; ++k) e[k] = static_cast<char>(field[k] ^ ARCHIVE_NAME_KEY);
    }
    if (new_size >= 0) {
      const uint32_t size = static_cast<uint32_t>(new_size);
      const uint16_t low = static_cast<uint16_t>(size) ^ ARCHIVE_SIZE_KEY;
      e[13] = static_cast<char>(low & 0xFF);
      e[14] = static_cast<char>(low >> 8);
      e[15] = static_cast<char>((size >> 16) & 0xFF);
      e[16] = static_cast<char>(size >> 24);
    }
    return;
  }
  ADD_FAILURE() << "no entry " << name;
}

ChildResult start_up(const std::string& dir) {
  return run_in_child(
      [] {
        catalogue_release();  // a child forked after an in-process load
        archive_open();
        load_tables();
        load_images();
      },
      dir);
}

TEST(CatalogueStartUp, ACompleteArchivePrintsExactly42DotsAndNothingElse) {
  TempDir dir;
  write_fixture_archive(dir.file("kv.dat"));
  const ChildResult r = start_up(dir.path());
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, dots(42));
  EXPECT_EQ(r.err, "");
}

TEST(CatalogueStartUp, RecordsAndTablesHoldWhatTheArchiveHolds) {
  TempDir dir;
  write_fixture_archive(dir.file("kv.dat"));
  char previous[4096];
  ASSERT_NE(getcwd(previous, sizeof previous), nullptr);
  ASSERT_EQ(chdir(dir.path().c_str()), 0);
  // Loaded once per process: the show's records are never freed or reloaded.
  static bool loaded = false;
  if (!loaded) {
    testing::internal::CaptureStdout();
    archive_open();
    load_tables();
    load_images();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), dots(42));
    loaded = true;
  }
  ASSERT_EQ(chdir(previous), 0);

  // Each row's own named record, which the effects read by name: the
  // picture must arrive there, not merely somewhere in the table.
  struct Named {
    const char* member;
    const ImageRecord* record;
  };
  const Named named[CATALOGUE_COUNT] = {
      {"JUNKN1.TGA", &img_junkn[0]},   {"JUNKN2.TGA", &img_junkn[1]},   {"JUNKN3.TGA", &img_junkn[2]},
      {"WAVNOIZE.TGA", &img_wavnoize}, {"MYFACE1.TGA", &img_myface[0]}, {"MYFACE2.TGA", &img_myface[1]},
      {"KV0.TGA", &img_kv0},           {"KV1.TGA", &img_kv1},           {"KV2.TGA", &img_kv2},
      {"TVJUNK1.TGA", &img_tvjunk[0]}, {"TVJUNK2.TGA", &img_tvjunk[1]}, {"TVJUNK3.TGA", &img_tvjunk[2]},
      {"TVJUNK4.TGA", &img_tvjunk[3]}, {"TVJUNK5.TGA", &img_tvjunk[4]}, {"MAPPER.JPG", &img_mapper},
      {"PIC1.TGA", &img_pic1},         {"PIC2.TGA", &img_pic2},         {"PIC3.TGA", &img_pic3},
      {"PIC4.TGA", &img_pic4},         {"PIC5.TGA", &img_pic5},         {"PIC6.TGA", &img_pic6},
      {"PIC7.TGA", &img_pic7},         {"ASCII.TGA", &img_ascii},       {"LINES1.TGA", &img_lines1},
      {"LINES2.TGA", &img_lines2},     {"LINES3.TGA", &img_lines3},     {"LINES4.TGA", &img_lines4},
      {"MIXER.JPG", &img_mixer},       {"CIRCLE.TGA", &img_circle},     {"CIRCLES.TGA", &img_circles},
      {"INT1.TGA", &img_int1},         {"INT1_.TGA", &img_int1b},       {"32LINES.TGA", &img_32lines},
      {"TO1.TGA", &img_to[0]},         {"TO2.TGA", &img_to[1]},         {"TO3.TGA", &img_to[2]},
      {"TO4.TGA", &img_to[3]},         {"TITLES.TGA", &img_titles},     {"TESSEL.TGA", &img_tessel},
      {"ALIEN.TGA", &img_alien},       {"FADE.TGA", &img_fade},
  };
  const CatalogueEntry* entries = catalogue_entries();
  const std::vector<FixturePicture>& pictures = fixture_pictures();
  ASSERT_EQ(pictures.size(), static_cast<size_t>(CATALOGUE_COUNT));
  for (int i = 0; i < CATALOGUE_COUNT; ++i) {
    const FixturePicture& p = pictures[i];
    ASSERT_STREQ(p.member, named[i].member) << "row " << i;
    EXPECT_EQ(entries[i].record, named[i].record) << p.member;
    const ImageRecord& r = *named[i].record;
    ASSERT_EQ(r.width, p.width) << p.member;
    ASSERT_EQ(r.height, p.height) << p.member;
    EXPECT_EQ(r.kind, p.format == FIXTURE_TGA_INDEXED ? IMG_INDEXED : IMG_GREY) << p.member;
    const int tolerance = p.format == FIXTURE_JPEG ? 3 : 0;
    int worst = 0;
    for (int y = 0; y < p.height; y += 7)
      for (int x = 0; x < p.width; x += 3)
        worst = std::max(worst, std::abs(r.pixels[y * p.width + x] - fixture_pixel(p.member, x, y)));
    EXPECT_LE(worst, tolerance) << p.member;
  }
  for (int level : {0, 64, 128, 200, 255})
    for (int value : {0, 1, 100, 255})
      EXPECT_EQ(colour_table[level * 256 + value], fixture_archive_colour(level, value));

  struct Blend {
    int k, a, b, expected;
  };
  for (const Blend& c : std::vector<Blend>{{0, 255, 255, 255},
                                           {0, 1, 1, 0},
                                           {0, 1, 2, 1},
                                           {0, 128, 128, 127},
                                           {0, 255, 0, 127},
                                           {0, 0, 255, 128},
                                           {7, 0, 255, 233},
                                           {7, 255, 0, 22},
                                           {3, 100, 200, 167},
                                           {5, 255, 255, 255},
                                           {6, 37, 0, 5}})
    EXPECT_EQ(blend_tables[c.k][c.a + 256 * c.b], c.expected) << c.k << " " << c.a << " " << c.b;
}

TEST(CatalogueStartUp, ImageLoadChoosesTheDecoderByNameOnly) {
  TempDir dir;
  FixtureOptions options;
  options.extra = {{"NOTES.TXT", as_bytes("not a picture")}, {"SHOT.TGA", grey_tga(3, 2)}};
  write_fixture_archive(dir.file("kv.dat"), options);
  const ChildResult r = run_in_child(
      [] {
        archive_open();
        ImageRecord notes{}, shot{};
        notes.width = 9;
        char a[] = "notes.txt", b[] = "shot.tga";
        image_load(a, &notes);  // no decoder: nothing changes, the dot still comes
        image_load(b, &shot);
        std::printf("%s %d %s %dx%d", a, notes.width, b, shot.width, shot.height);
        image_free(&shot);
      },
      dir.path());
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "..NOTES.TXT 9 SHOT.TGA 3x2");
}

// Each broken archive: what start-up prints (the dots tell how far it came)
// and that it ends with status 1.
TEST(CatalogueStartUp, EveryFailureEndsWithItsLinesAndStatusOne) {
  struct Case {
    const char* what;
    FixtureOptions options;
    std::string out;
    const char* err_holds;   // "" for an empty error stream
    std::string lower_case;  // a member to store in lower case
    std::string grow;        // a member whose stated size runs past the data
    bool no_archive = false;
  };
  FixtureOptions no_coltab, no_junkn1, no_fade;
  no_coltab.drop = "COLTAB.DAT";
  no_junkn1.drop = "JUNKN1.TGA";
  no_fade.drop = "FADE.TGA";
  const auto with = [](const std::string& member, std::vector<uint8_t> bytes) {
    FixtureOptions o;
    o.replace[member] = std::move(bytes);
    return o;
  };
  const std::string data_error = "error loading data\n";
  const std::vector<Case> cases = {
      {"no kv.dat", {}, data_error, "", "", "", true},
      {"coltab.dat missing", no_coltab, "COLTAB.DAT\n" + data_error, "", "", ""},
      {"junkn1.tga missing", no_junkn1, dots(1) + "JUNKN1.TGA\n" + data_error, "", "", ""},
      {"fade.tga missing", no_fade, dots(41) + "FADE.TGA\n" + data_error, "", "", ""},
      {"junkn1.tga stored in lower case", {}, dots(1) + "JUNKN1.TGA\n" + data_error, "", "junkn1.tga", ""},
      {"coltab.dat shorter than 65536", with("COLTAB.DAT", std::vector<uint8_t>(65535, 1)),
       "COLTAB.DAT\n" + data_error, "", "", ""},
      {"coltab.dat empty", with("COLTAB.DAT", {}), "COLTAB.DAT\n" + data_error, "", "", ""},
      {"TGA of width 0", with("PIC3.TGA", tga_header_only(3, 0, 400, 100)), dots(18) + data_error, "", "",
       ""},
      {"TGA cut short", with("PIC1.TGA", tga_header_only(3, 640, 400, 255999)), dots(16) + data_error, "", "",
       ""},
      {"run-length TGA", with("KV0.TGA", tga_header_only(10, 4, 4, 64)), dots(7) + data_error, "", "", ""},
      {"true-colour TGA", with("ALIEN.TGA", tga_header_only(2, 4, 4, 48)),
       dots(40) + "ALIEN.TGA\n" + data_error, "", "", ""},
      {"mapper.jpg holding a TGA", with("MAPPER.JPG", grey_tga(256, 256)), dots(15) + data_error,
       "Not a JPEG file", "", ""},
      {"mapper.jpg under 65536 pixels", with("MAPPER.JPG", grey_jpeg(255, 256)),
       dots(15) + "MAPPER.JPG\n" + data_error, "", "", ""},
      {"mixer.jpg under 511615 pixels", with("MIXER.JPG", grey_jpeg(640, 799)),
       dots(28) + "MIXER.JPG\n" + data_error, "", "", ""},
      {"mixer.jpg in colour", with("MIXER.JPG", rgb_jpeg(640, 800)), dots(28) + "MIXER.JPG\n" + data_error,
       "", "", ""},
      {"mixer.jpg in CMYK", with("MIXER.JPG", fixture_cmyk_jpeg(640, 800)),
       dots(28) + "MIXER.JPG\n" + data_error, "", "", ""},
      {"fade.tga one row too tall", with("FADE.TGA", grey_tga(640, 401)),
       dots(41) + "FADE.TGA\n" + data_error, "", "", ""},
      {"fade.tga one column too narrow", with("FADE.TGA", grey_tga(639, 400)),
       dots(41) + "FADE.TGA\n" + data_error, "", "", ""},
      {"fade.tga runs past the member data", {}, dots(41) + data_error, "", "", "FADE.TGA"},
  };
  for (const Case& c : cases) {
    TempDir dir;
    if (!c.no_archive) {
      write_fixture_archive(dir.file("kv.dat"), c.options);
      if (!c.lower_case.empty() || !c.grow.empty()) {
        std::string raw = read_file(dir.file("kv.dat"));
        if (!c.lower_case.empty()) {
          std::string upper = c.lower_case;
          archive_upper_case(upper.data());
          patch_entry(raw, upper, c.lower_case);
        }
        if (!c.grow.empty()) patch_entry(raw, c.grow, "", 256018 + 1000);
        write_file(dir.file("kv.dat"), raw);
      }
    }
    const ChildResult r = start_up(dir.path());
    EXPECT_EQ(r.status, 1) << c.what;
    EXPECT_EQ(r.out, c.out) << c.what;
    if (*c.err_holds)
      EXPECT_NE(r.err.find(c.err_holds), std::string::npos) << c.what << ": " << r.err;
    else
      EXPECT_EQ(r.err, std::string(program_invocation_short_name) +
                           ": the data file was kv.dat in the folder " +
                           std::filesystem::canonical(dir.path()).string() + "\n")
          << c.what;
  }
}

}  // namespace
