// The offline renderer's AVI: a Motion-JPEG video stream and a 16-bit stereo
// PCM audio stream, interleaved one display period at a time, with an index.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/base/files.h"
#include "platform/kit/kit.h"

inline constexpr int32_t RENDER_AUDIO_RATE = KIT_MIX_RATE;

struct RenderAvi {
  OutFile out;
  int32_t fps = 0;
  int32_t width = 0;  // taken from the first frame
  int32_t height = 0;
  int64_t movi_at = 0;         // file offset of the "movi" identifier
  std::vector<uint8_t> index;  // idx1 entries so far
  uint32_t video_frames = 0;
  int64_t audio_frames = 0;
  uint32_t largest_video = 0;  // largest chunk of each stream
  uint32_t largest_audio = 0;
};

// Creates the file (under a temporary name) with room for the header.
bool render_avi_open(RenderAvi& avi, const std::string& path, int32_t fps);
// One video frame: a complete baseline JPEG of width x height. Every frame
// must have the size of the first.
bool render_avi_video(RenderAvi& avi, const std::vector<uint8_t>& jpeg, int32_t width, int32_t height);
// The audio of one display period: interleaved stereo int16 at 44100 Hz.
bool render_avi_audio(RenderAvi& avi, const int16_t* samples, int32_t frames);
// Appends the index, writes the final header and closes; the file keeps its
// temporary name until out_file_commit(avi.out).
bool render_avi_finish(RenderAvi& avi);
