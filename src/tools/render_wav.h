// The offline renderer's sound track as a WAV file: 16-bit stereo PCM at
// 44100 Hz, its two sizes filled in when the recording ends.
#pragma once

#include <cstdint>
#include <string>

#include "platform/base/files.h"

struct RenderWav {
  OutFile out;
  int64_t frames = 0;  // audio frames (one sample per channel) written
};

bool render_wav_open(RenderWav& wav, const std::string& path);
bool render_wav_audio(RenderWav& wav, const int16_t* samples, int32_t frames);
// Writes the sizes and closes; the file keeps its temporary name until
// out_file_commit(wav.out).
bool render_wav_finish(RenderWav& wav);
