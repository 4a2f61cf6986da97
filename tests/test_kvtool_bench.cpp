// kvtool bench end to end over fixture data: every row it promises, the pass
// counting behind the ratios, and its refusals. No speed is asserted here.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>

#include "support/child.h"
#include "support/fixture_data.h"
#include "support/fixture_module.h"

namespace {

// The text of the row object named name in the JSON output, or "".
std::string row_of(const std::string& json, const std::string& name) {
  const size_t at = json.find("{\"name\": \"" + name + "\"");
  if (at == std::string::npos) return "";
  return json.substr(at, json.find('}', at) - at + 1);
}

// A numeric field of a row or of the top level; NaN for null or missing.
double number(const std::string& text, const std::string& field) {
  const std::string key = "\"" + field + "\": ";
  const size_t at = text.find(key);
  if (at == std::string::npos) return std::nan("");
  const char* value = text.c_str() + at + key.size();
  char* end = nullptr;
  const double v = std::strtod(value, &end);
  return end == value ? std::nan("") : v;
}

class KvtoolBench : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir = new TempDir;
    write_fixture_archive(dir->file("kv.dat"));
    write_fixture_module(dir->file("kv.xm"), fixture_quick_end());
    result = new ChildResult(run_program({KVTOOL_PATH, "bench", "--quick", "--json", "--data", dir->path()}));
  }
  static void TearDownTestSuite() {
    delete result;
    delete dir;
  }
  static TempDir* dir;
  static ChildResult* result;
};
TempDir* KvtoolBench::dir = nullptr;
ChildResult* KvtoolBench::result = nullptr;

TEST_F(KvtoolBench, JsonHoldsTheFloorAndEveryPromisedRow) {
  ASSERT_EQ(result->status, 0) << result->err;
  const std::string& json = result->out;
  EXPECT_EQ(json.rfind("{\"floor_us\": ", 0), 0u) << json;
  EXPECT_GT(number(json, "floor_us"), 0);
  EXPECT_GT(number(json, "peak_rss_mib"), 0);
  const char* names[] = {"blit_copy",     "blit_add",        "blit_xor",         "blit_mul",
                         "blit_shade",    "blit_invert",     "layer_effect0",    "layer_effect1",
                         "layer_effect2", "layer_effect3",   "layer_effect4",    "layer_effect5",
                         "layer_effect6", "scene_mask_wipe", "scene_band_wipe",  "scene_title_overlay",
                         "frame@0:32",    "seek@5:0@60Hz",   "seek@10:63@144Hz", "scanout",
                         "show@60fps",    "startup"};
  for (const char* name : names) {
    const std::string row = row_of(json, name);
    ASSERT_FALSE(row.empty()) << name << " missing from\n" << json;
    EXPECT_GT(number(row, "us"), 0) << row;
    EXPECT_GE(number(row, "ratio"), 0) << row;
  }
  // The export's row: measured when ffmpeg is there, said to be skipped when not.
  const std::string exported = row_of(json, "export@1080p");
  ASSERT_FALSE(exported.empty()) << json;
  if (std::system("command -v ffmpeg >/dev/null 2>&1") == 0) {
    EXPECT_GT(number(exported, "fps"), 0) << exported;
    EXPECT_NEAR(number(exported, "ratio"), number(exported, "us") * 60 / 1e6,
                0.01 * number(exported, "ratio"))
        << exported;
  } else {
    EXPECT_NE(exported.find("skipped: ffmpeg is not on the PATH"), std::string::npos) << exported;
  }
  // The progress dots of the catalogue load stay off the standard output.
  EXPECT_EQ(json.find(".........."), std::string::npos);
}

TEST_F(KvtoolBench, RatiosDivideByTheFullPicturePassesMade) {
  ASSERT_EQ(result->status, 0) << result->err;
  const std::string& json = result->out;
  const double floor_us = number(json, "floor_us");
  // One 640x400 rectangle is one pass; the scan-out writes 3.6 frames of RGB.
  for (const char* name : {"blit_copy", "blit_shade", "blit_invert"}) {
    const std::string row = row_of(json, name);
    EXPECT_DOUBLE_EQ(number(row, "passes"), 1.0) << row;
    EXPECT_NEAR(number(row, "ratio"), number(row, "us") / floor_us, 0.01 * number(row, "ratio")) << row;
  }
  EXPECT_DOUBLE_EQ(number(row_of(json, "scanout"), "passes"), 3.6);
  // A scene is its two layers' rectangles plus the mix: more than the mix alone.
  EXPECT_GT(number(row_of(json, "scene_mask_wipe"), "passes"), 2.0);
  const std::string layer = row_of(json, "layer_effect0");
  EXPECT_GT(number(layer, "passes"), 1.0) << layer;
  // A seek against its bound of 100 ms.
  const std::string seek = row_of(json, "seek@5:0@144Hz");
  EXPECT_NEAR(number(seek, "ratio"), number(seek, "us") / 1e5, 0.01 * number(seek, "ratio")) << seek;
  EXPECT_DOUBLE_EQ(number(seek, "bound"), 1.0) << seek;
  // The whole show: frames rendered against their playing time at 60 fps.
  const std::string show = row_of(json, "show@60fps");
  EXPECT_GT(number(show, "fps"), 0) << show;
  EXPECT_NEAR(number(show, "ratio"), number(show, "us") * 60 / 1e6, 0.01 * number(show, "ratio")) << show;
}

TEST(KvtoolBenchRefusals, MissingDataAndBadOptions) {
  TempDir empty;
  ChildResult r = run_program({KVTOOL_PATH, "bench", "--data", empty.path()});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("no readable kv.dat in " + empty.path()), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("kvtool make-data"), std::string::npos) << r.err;

  write_fixture_archive(empty.file("kv.dat"));
  r = run_program({KVTOOL_PATH, "bench", "--data", empty.path()});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("no readable kv.xm"), std::string::npos) << r.err;

  r = run_program({KVTOOL_PATH, "bench", "--data", empty.file("nowhere")});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("can't enter"), std::string::npos) << r.err;

  for (const std::vector<std::string>& argv : {std::vector<std::string>{KVTOOL_PATH, "bench", "--fast"},
                                               std::vector<std::string>{KVTOOL_PATH, "bench", "--data"},
                                               std::vector<std::string>{KVTOOL_PATH, "bench", "extra"}}) {
    r = run_program(argv);
    EXPECT_EQ(r.status, 2) << argv.back();
    EXPECT_NE(r.err.find("\nusage: kvtool bench"), std::string::npos) << r.err;
  }
}

}  // namespace
