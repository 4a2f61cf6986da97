// Writing the two-stream AVI: a header rewritten with the final counts at the
// end, "00dc" JPEG and "01wb" PCM chunks in the movi list, then idx1.
#include "tools/render_avi.h"

#include <algorithm>
#include <bit>
#include <string>

#include "display/riff.h"

namespace {

constexpr uint32_t AVIF_HASINDEX = 0x10;
constexpr uint32_t AVIF_ISINTERLEAVED = 0x100;
constexpr uint32_t AVIIF_KEYFRAME = 0x10;
constexpr int32_t AUDIO_FRAME_BYTES = 4;  // 16-bit stereo
constexpr size_t HEADER_BYTES = 326;      // RIFF, hdrl with both stream lists, movi list header

// Appends little-endian fields to the header being built.
struct FieldWriter {
  uint8_t* p;
  size_t at = 0;
  void tag(const char* t) {
    riff_put_tag(p + at, t);
    at += 4;
  }
  void u32(uint32_t v) {
    le_put32(p + at, v);
    at += 4;
  }
  void u16(uint32_t v) {
    le_put16(p + at, v);
    at += 2;
  }
  void chunk(const char* t, uint32_t size) {
    tag(t);
    u32(size);
  }
};

// The header for what has been written so far; at the start every count is 0.
void build_header(uint8_t* h, const RenderAvi& avi, uint32_t riff_size, uint32_t movi_size) {
  const uint32_t w = static_cast<uint32_t>(avi.width);
  const uint32_t ht = static_cast<uint32_t>(avi.height);
  const uint32_t fps = static_cast<uint32_t>(avi.fps);
  const uint32_t audio_bytes_per_second = RENDER_AUDIO_RATE * AUDIO_FRAME_BYTES;
  const uint32_t strl_video = 4 + 64 + 48;
  const uint32_t strl_audio = 4 + 64 + 26;
  const uint32_t hdrl = 4 + 64 + 8 + strl_video + 8 + strl_audio;
  FieldWriter out{h};
  out.chunk("RIFF", riff_size);
  out.tag("AVI ");
  out.chunk("LIST", hdrl);
  out.tag("hdrl");

  out.chunk("avih", 56);
  out.u32(1000000 / fps);  // microseconds a frame
  const uint64_t peak_rate = (static_cast<uint64_t>(avi.largest_video) + 8) * fps + audio_bytes_per_second;
  out.u32(static_cast<uint32_t>(std::min<uint64_t>(peak_rate, 0xFFFFFFFF)));
  out.u32(0);  // padding granularity
  out.u32(AVIF_HASINDEX | AVIF_ISINTERLEAVED);
  out.u32(avi.video_frames);
  out.u32(0);  // initial frames
  out.u32(2);  // streams
  out.u32(std::max(avi.largest_video, avi.largest_audio) + 8);
  out.u32(w);
  out.u32(ht);
  for (int i = 0; i < 4; ++i) out.u32(0);

  out.chunk("LIST", strl_video);
  out.tag("strl");
  out.chunk("strh", 56);
  out.tag("vids");
  out.tag("MJPG");
  out.u32(0);  // flags
  out.u16(0);  // priority
  out.u16(0);  // language
  out.u32(0);  // initial frames
  out.u32(1);  // scale: rate / scale is the frame rate
  out.u32(fps);
  out.u32(0);  // start
  out.u32(avi.video_frames);
  out.u32(avi.largest_video);
  out.u32(0xFFFFFFFF);  // quality: the codec's default
  out.u32(0);           // sample size: frames vary
  out.u16(0);
  out.u16(0);
  out.u16(w);
  out.u16(ht);
  out.chunk("strf", 40);
  out.u32(40);  // BITMAPINFOHEADER
  out.u32(w);
  out.u32(ht);
  out.u16(1);   // planes
  out.u16(24);  // bits a pixel once decoded
  out.tag("MJPG");
  out.u32(w * ht * 3);
  for (int i = 0; i < 4; ++i) out.u32(0);

  out.chunk("LIST", strl_audio);
  out.tag("strl");
  out.chunk("strh", 56);
  out.tag("auds");
  out.u32(0);  // handler: none for PCM
  out.u32(0);
  out.u16(0);
  out.u16(0);
  out.u32(0);
  out.u32(1);  // scale
  out.u32(RENDER_AUDIO_RATE);
  out.u32(0);
  out.u32(static_cast<uint32_t>(avi.audio_frames));
  out.u32(avi.largest_audio);
  out.u32(0xFFFFFFFF);
  out.u32(AUDIO_FRAME_BYTES);
  for (int i = 0; i < 4; ++i) out.u16(0);
  out.chunk("strf", 18);
  out.u16(1);  // WAVE_FORMAT_PCM
  out.u16(2);  // channels
  out.u32(RENDER_AUDIO_RATE);
  out.u32(audio_bytes_per_second);
  out.u16(AUDIO_FRAME_BYTES);
  out.u16(16);  // bits a sample
  out.u16(0);   // no extra format bytes

  out.chunk("LIST", movi_size);
  out.tag("movi");
}

// Appends one chunk and its index entry, refusing what would take the file
// past the size AVI 1.0 readers accept.
bool add_chunk(RenderAvi& avi, const char* tag, const void* data, uint32_t size) {
  if (!avi.out.error.empty()) return false;
  const int64_t padded = size + (size & 1);
  const int64_t final_size = avi.out.size + 8 + padded + 8 + static_cast<int64_t>(avi.index.size()) + 16;
  if (final_size > AVI_FILE_LIMIT) {
    avi.out.error = avi.out.path +
                    " would pass the 1 GiB an AVI file can hold; record fewer frames "
                    "(--frames, --skip-to) or at a lower --fps";
    return false;
  }
  uint8_t entry[16];
  riff_put_tag(entry, tag);
  le_put32(entry + 4, AVIIF_KEYFRAME);
  le_put32(entry + 8, static_cast<uint32_t>(avi.out.size - avi.movi_at));
  le_put32(entry + 12, size);
  avi.index.insert(avi.index.end(), entry, entry + 16);

  uint8_t header[8];
  riff_put_chunk(header, tag, size);
  const uint8_t pad = 0;
  return out_file_write(avi.out, header, 8) && out_file_write(avi.out, data, size) &&
         ((size & 1) == 0 || out_file_write(avi.out, &pad, 1));
}

}  // namespace

bool render_avi_open(RenderAvi& avi, const std::string& path, int32_t fps) {
  avi = RenderAvi{};
  avi.fps = fps;
  if (!out_file_open(avi.out, path)) return false;
  uint8_t header[HEADER_BYTES];
  build_header(header, avi, 0, 4);
  avi.movi_at = HEADER_BYTES - 4;
  return out_file_write(avi.out, header, HEADER_BYTES);
}

bool render_avi_video(RenderAvi& avi, const std::vector<uint8_t>& jpeg, int32_t width, int32_t height) {
  if (avi.video_frames == 0) {
    avi.width = width;
    avi.height = height;
  } else if (width != avi.width || height != avi.height) {
    if (avi.out.error.empty())
      avi.out.error = avi.out.path + ": the picture changed size from " + std::to_string(avi.width) + "x" +
                      std::to_string(avi.height) + " to " + std::to_string(width) + "x" +
                      std::to_string(height);
    return false;
  }
  if (jpeg.empty()) {
    if (avi.out.error.empty()) avi.out.error = avi.out.path + ": a frame could not be encoded as JPEG";
    return false;
  }
  const auto size = static_cast<uint32_t>(jpeg.size());
  if (!add_chunk(avi, "00dc", jpeg.data(), size)) return false;
  avi.largest_video = std::max(avi.largest_video, size);
  ++avi.video_frames;
  return true;
}

bool render_avi_audio(RenderAvi& avi, const int16_t* samples, int32_t frames) {
  if (frames <= 0) return avi.out.error.empty();
  const auto size = static_cast<uint32_t>(frames * AUDIO_FRAME_BYTES);
  bool ok;
  if constexpr (std::endian::native == std::endian::little) {
    ok = add_chunk(avi, "01wb", samples, size);
  } else {
    std::vector<uint8_t> bytes(size);
    for (int32_t i = 0; i < 2 * frames; ++i)
      le_put16(bytes.data() + 2 * i, static_cast<uint16_t>(samples[i]));
    ok = add_chunk(avi, "01wb", bytes.data(), size);
  }
  if (!ok) return false;
  avi.largest_audio = std::max(avi.largest_audio, size);
  avi.audio_frames += frames;
  return true;
}

bool render_avi_finish(RenderAvi& avi) {
  if (!avi.out.error.empty()) return false;
  const int64_t index_at = avi.out.size;
  uint8_t idx1[8];
  riff_put_chunk(idx1, "idx1", static_cast<uint32_t>(avi.index.size()));
  if (!out_file_write(avi.out, idx1, 8) || !out_file_write(avi.out, avi.index.data(), avi.index.size()))
    return false;
  uint8_t header[HEADER_BYTES];
  build_header(header, avi, static_cast<uint32_t>(avi.out.size - 8),
               static_cast<uint32_t>(index_at - avi.movi_at));
  return out_file_patch(avi.out, 0, header, HEADER_BYTES) && out_file_close(avi.out);
}
