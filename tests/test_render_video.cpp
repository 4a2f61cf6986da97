// The video-site export end to end: a 1080p MP4 through ffmpeg's pipes, as
// ffprobe reads it. Slow (an H.264 encode of 1080p frames): label "slow".
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "support/child.h"
#include "support/fixture_data.h"
#include "support/fixture_module.h"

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

}  // namespace
