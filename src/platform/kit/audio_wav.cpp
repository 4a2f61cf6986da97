// RIFF/WAVE writing: a 44-byte header, then little-endian interleaved
// samples; the two size fields are filled in at the end.
#include "platform/kit/audio_wav.h"

#include <bit>
#include <vector>

namespace {

constexpr int64_t WAV_HEADER_BYTES = 44;
constexpr int64_t WAV_FRAME_BYTES = 4;

void put32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}
void put16(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}

void header(uint8_t* h, int32_t rate, uint32_t data_bytes) {
  const uint8_t tags[] = "RIFF....WAVEfmt ";
  for (int i = 0; i < 16; ++i) h[i] = tags[i];
  put32(h + 4, 36 + data_bytes);
  put32(h + 16, 16);  // fmt chunk size
  put16(h + 20, 1);   // PCM
  put16(h + 22, 2);   // stereo
  put32(h + 24, static_cast<uint32_t>(rate));
  put32(h + 28, static_cast<uint32_t>(rate) * WAV_FRAME_BYTES);
  put16(h + 32, WAV_FRAME_BYTES);
  put16(h + 34, 16);
  h[36] = 'd', h[37] = 'a', h[38] = 't', h[39] = 'a';
  put32(h + 40, data_bytes);
}

}  // namespace

bool wav_open(WavFile& wav, const std::string& path, int32_t rate) {
  wav = WavFile{};
  wav.file = std::fopen(path.c_str(), "wb");
  if (!wav.file) return false;
  uint8_t h[WAV_HEADER_BYTES];
  header(h, rate, 0);
  wav.failed = std::fwrite(h, 1, sizeof h, wav.file) != sizeof h;
  return true;
}

void wav_on_audio(void* ctx, const int16_t* samples, int frames) {
  WavFile& wav = *static_cast<WavFile*>(ctx);
  if (!wav.file || frames <= 0) return;
  const size_t count = 2 * static_cast<size_t>(frames);
  size_t written;
  if constexpr (std::endian::native == std::endian::little) {
    written = std::fwrite(samples, sizeof(int16_t), count, wav.file);
  } else {
    std::vector<uint8_t> bytes(2 * count);
    for (size_t i = 0; i < count; ++i) put16(bytes.data() + 2 * i, static_cast<uint16_t>(samples[i]));
    written = std::fwrite(bytes.data(), 2, count, wav.file);
  }
  if (written != count) wav.failed = true;
  wav.frames += frames;
}

bool wav_close(WavFile& wav) {
  if (!wav.file) return false;
  const int64_t data_bytes = wav.frames * WAV_FRAME_BYTES;
  bool ok = !wav.failed && data_bytes <= 0xFFFFFFFFll - 36;
  uint8_t sizes[4];
  put32(sizes, static_cast<uint32_t>(36 + data_bytes));
  ok = ok && std::fseek(wav.file, 4, SEEK_SET) == 0 && std::fwrite(sizes, 1, 4, wav.file) == 4;
  put32(sizes, static_cast<uint32_t>(data_bytes));
  ok = ok && std::fseek(wav.file, 40, SEEK_SET) == 0 && std::fwrite(sizes, 1, 4, wav.file) == 4;
  ok = std::fclose(wav.file) == 0 && ok;
  wav.file = nullptr;
  return ok;
}
