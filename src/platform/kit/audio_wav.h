// A WAV file sink for the kit's audio in virtual time: 16-bit stereo PCM,
// its sizes patched in when the file is closed.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

struct WavFile {
  std::FILE* file = nullptr;
  int64_t frames = 0;
  bool failed = false;
};

// Creates the file with a header for 16-bit stereo at `rate`; false when it
// cannot be created.
bool wav_open(WavFile& wav, const std::string& path, int32_t rate);
// Appends frames; usable as HostConfig::on_audio with the WavFile as context.
void wav_on_audio(void* wav, const int16_t* samples, int frames);
// Writes the final sizes and closes; false when any write failed or the data
// outgrew what a WAV header can state.
bool wav_close(WavFile& wav);
