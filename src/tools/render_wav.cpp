// WAV writing over a OutFile: the 44-byte canonical header, then the
// samples as they come, little-endian.
#include "tools/render_wav.h"

#include <bit>
#include <vector>

#include "display/riff.h"
#include "tools/render_avi.h"

namespace {

constexpr int64_t WAV_HEADER_BYTES = 44;
constexpr uint32_t WAV_FRAME_BYTES = 4;
// The RIFF size field is 32 bits.
constexpr int64_t WAV_DATA_LIMIT = 0xFFFFFFFFll - 36;

void build_header(uint8_t* h, uint32_t data_bytes) {
  riff_put_chunk(h, "RIFF", 36 + data_bytes);
  riff_put_tag(h + 8, "WAVE");
  riff_put_chunk(h + 12, "fmt ", 16);
  le_put16(h + 20, 1);  // PCM
  le_put16(h + 22, 2);  // stereo
  le_put32(h + 24, RENDER_AUDIO_RATE);
  le_put32(h + 28, RENDER_AUDIO_RATE * WAV_FRAME_BYTES);
  le_put16(h + 32, WAV_FRAME_BYTES);
  le_put16(h + 34, 16);
  riff_put_chunk(h + 36, "data", data_bytes);
}

}  // namespace

bool render_wav_open(RenderWav& wav, const std::string& path) {
  wav = RenderWav{};
  if (!out_file_open(wav.out, path)) return false;
  uint8_t header[WAV_HEADER_BYTES];
  build_header(header, 0);
  return out_file_write(wav.out, header, WAV_HEADER_BYTES);
}

bool render_wav_audio(RenderWav& wav, const int16_t* samples, int32_t frames) {
  if (frames <= 0) return wav.out.error.empty();
  if ((wav.frames + frames) * WAV_FRAME_BYTES > WAV_DATA_LIMIT) {
    if (wav.out.error.empty()) wav.out.error = wav.out.path + " would pass the 4 GiB a WAV file can hold";
    return false;
  }
  const size_t count = 2 * static_cast<size_t>(frames);
  bool ok;
  if constexpr (std::endian::native == std::endian::little) {
    ok = out_file_write(wav.out, samples, count * 2);
  } else {
    std::vector<uint8_t> bytes(2 * count);
    for (size_t i = 0; i < count; ++i) le_put16(bytes.data() + 2 * i, static_cast<uint16_t>(samples[i]));
    ok = out_file_write(wav.out, bytes.data(), bytes.size());
  }
  if (ok) wav.frames += frames;
  return ok;
}

bool render_wav_finish(RenderWav& wav) {
  uint8_t header[WAV_HEADER_BYTES];
  build_header(header, static_cast<uint32_t>(wav.frames * WAV_FRAME_BYTES));
  return out_file_patch(wav.out, 0, header, WAV_HEADER_BYTES) && out_file_close(wav.out);
}
