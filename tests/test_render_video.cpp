// The video-site export end to end: a 1080p MP4 through ffmpeg's pipes, as
// ffprobe reads it. Slow (an H.264 encode of 1080p frames): label "slow".
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "support/child.h"
#include "support/fixture_data.h"
#include "support/fixture_module.h"
#include "support/png_read.h"
#include "tools/render_scale.h"

namespace {

bool have_program(const char* name) {
  const std::string cmd = std::string("command -v ") + name + " >/dev/null 2>&1";
  return std::system(cmd.c_str()) == 0;
}

// One value of ffprobe's "key=value|key=value" line for a stream.
std::string field(const std::string& line, const std::string& key) {
  const size_t at = ("|" + line).find("|" + key + "=");
  if (at == std::string::npos) return "";
  const size_t start = at + key.size() + 1;
  return line.substr(start, line.find('|', start) - start);
}

TEST(RenderVideo, A1080pMp4ForVideoSites) {
  if (!have_program("ffmpeg") || !have_program("ffprobe")) GTEST_SKIP() << "ffmpeg is not installed";
  TempDir dir;
  write_fixture_archive(dir.file("kv.dat"));
  write_fixture_module(dir.file("kv.xm"), fixture_endless());
  const ChildResult r = run_program(
      {KVTOOL_PATH, "render", "--out", "clip.mp4", "--size", "1080p", "--frames", "120"}, dir.path());
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_NE(r.err.find("120 frames written"), std::string::npos) << "the progress line: " << r.err;

  const ChildResult probe = run_program(
      {"/bin/sh", "-c",
       "ls -A; ffprobe -v error -count_frames -show_entries "
       "stream=codec_type,codec_name,profile,width,height,pix_fmt,r_frame_rate,nb_read_frames,sample_rate,"
       "channels,bit_rate,duration -of compact=p=0:nk=0 clip.mp4"},
      dir.path());
  ASSERT_EQ(probe.status, 0) << probe.err;
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t end; (end = probe.out.find('\n', start)) != std::string::npos; start = end + 1)
    lines.push_back(probe.out.substr(start, end - start));
  // The folder holds the show's files and the output, nothing in between.
  ASSERT_GE(lines.size(), 5u) << probe.out;
  EXPECT_EQ(lines[0] + " " + lines[1] + " " + lines[2], "clip.mp4 kv.dat kv.xm");
  const std::string& video = lines[3];
  const std::string& audio = lines[4];
  EXPECT_EQ(field(video, "codec_name"), "h264") << video;
  EXPECT_EQ(field(video, "profile"), "High");
  EXPECT_EQ(field(video, "width"), "1920");
  EXPECT_EQ(field(video, "height"), "1080");
  EXPECT_EQ(field(video, "pix_fmt"), "yuv420p");
  EXPECT_EQ(field(video, "r_frame_rate"), "60/1");
  EXPECT_EQ(field(video, "nb_read_frames"), "120");
  EXPECT_EQ(field(audio, "codec_name"), "aac") << audio;
  EXPECT_EQ(field(audio, "sample_rate"), "44100");
  EXPECT_EQ(field(audio, "channels"), "2");
  EXPECT_GT(std::atoi(field(audio, "bit_rate").c_str()), 192000) << "asked for 320 kb/s";
  // Two seconds of each: 120 frames at 60 fps, 88200 audio frames.
  EXPECT_EQ(field(video, "duration"), "2.000000");
  EXPECT_EQ(field(audio, "duration"), field(video, "duration"));
}

// The enlargement is ffmpeg's: its blocks must lie where the PNGs of the same
// run (enlarged here) put them, at any placement, and the encoding must keep
// them. Each block is compared by its centre pixel, the margins by all of
// theirs: one column off and every edge in the picture counts against it.
TEST(RenderVideo, BlocksLieWhereTheViewsPixelsAreAndKeepTheirLevels) {
  if (!have_program("ffmpeg")) GTEST_SKIP() << "ffmpeg is not installed";
  TempDir dir;
  write_fixture_archive(dir.file("kv.dat"));
  write_fixture_module(dir.file("kv.xm"), fixture_endless());
  const struct {
    const char* size;
    int width, height;
    double least_psnr;
    // Margins of 320 and 60 columns and rows, then 321 and 61: odd ones put
    // the blocks across the encoder's 4x4 grid, which costs it some fidelity.
  } cases[] = {{"1080p", 1920, 1080, 40}, {"1922x1082", 1922, 1082, 38}};
  constexpr int FRAME = 20;
  for (const auto& c : cases) {
    const std::string png = std::string("png_") + c.size;
    const ChildResult r = run_program({KVTOOL_PATH, "render", "--out", "clip.mkv", "--png", png, "--size",
                                       c.size, "--skip-to", "1:0", "--frames", "30"},
                                      dir.path());
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    Picture want;
    ASSERT_TRUE(read_png(dir.file(png + "/frame_0000" + std::to_string(FRAME) + ".png"), &want));
    const ChildResult decoded = run_program({"/usr/bin/env", "ffmpeg", "-v", "error", "-i", "clip.mkv", "-vf",
                                             "select=eq(n\\," + std::to_string(FRAME) + ")", "-frames:v", "1",
                                             "-f", "rawvideo", "-pix_fmt", "gray", "-"},
                                            dir.path());
    ASSERT_EQ(decoded.status, 0) << decoded.err;
    ASSERT_EQ(decoded.out.size(), size_t(c.width) * c.height) << c.size;
    const RenderPlacement place = render_place(640, 480, c.width, c.height);
    ASSERT_EQ(place.factor, 2);
    double error = 0;
    int compared = 0, lit = 0, bad_margin = 0;
    for (int y = 0; y < c.height; ++y)
      for (int x = 0; x < c.width; ++x) {
        const int got = static_cast<uint8_t>(decoded.out[size_t(y) * c.width + x]);
        const bool inside = x >= place.left && y >= place.top && x < place.left + 1280 && y < place.top + 960;
        if (!inside) {
          bad_margin += got > 24;  // the encoder rings a few levels beside an edge
        } else if ((x - place.left) % 2 == 1 && (y - place.top) % 2 == 1) {
          const double d = got - want.at(x, y)[0];
          error += d * d;
          ++compared;
          lit += want.at(x, y)[0] > 32;
        }
      }
    const double psnr = 10 * std::log10(255.0 * 255.0 * compared / std::max(error, 1.0));
    EXPECT_GE(psnr, c.least_psnr) << c.size;
    EXPECT_EQ(bad_margin, 0) << c.size;
    EXPECT_GT(lit, 10000) << "a picture to compare";
  }
}

}  // namespace
