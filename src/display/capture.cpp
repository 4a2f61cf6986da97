// The TGA still writers and the 8-bit AVI recorder: fixed headers written as
// stored, pixels turned bottom-up, and the recorder's sizes patched at the end.
#include "display/capture.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "display/riff.h"
#include "platform/base/files.h"

namespace {

// No image ID, no colour map, type 2 (true colour), origin (0, 0), 320 x 200,
// 24 bits a pixel, origin at the lower left.
const uint8_t TGA_HEADER_RGB[TGA_HEADER_BYTES] = {0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
                                                  0x00, 0x00, 0x00, 0x40, 0x01, 0xC8, 0x00, 0x18, 0x00};

// Colour map of 256 24-bit entries from entry 0, type 1 (colour-mapped),
// 8 bits a pixel; the size at offsets 12 and 14 is replaced by the writer.
const uint8_t TGA_HEADER_INDEXED[TGA_HEADER_BYTES] = {0x00, 0x01, 0x01, 0x00, 0x00, 0x00, 0x01, 0x18, 0x00,
                                                      0x00, 0x00, 0x00, 0x40, 0x01, 0xC8, 0x00, 0x08, 0x08};

// The recorder's header up to the JUNK chunk: a recording of three 320x200
// 24-bit frames at 25 frames per second, one DIB video stream.
// clang-format off
constexpr uint8_t AVI_HEAD[220] = {
    'R', 'I', 'F', 'F', 0x48, 0xD2, 0x08, 0x00,  // RIFF, size 578120
    'A', 'V', 'I', ' ',                          //
    'L', 'I', 'S', 'T', 0xC0, 0x00, 0x00, 0x00, 'h', 'd', 'r', 'l',  // 12: LIST 192 hdrl
    'a', 'v', 'i', 'h', 0x38, 0x00, 0x00, 0x00,  // 24: avih 56
    0x40, 0x9C, 0x00, 0x00,                      // 32: 40000 microseconds a frame
    0x00, 0x00, 0x00, 0x00,                      // 36: maximum bytes a second
    0x00, 0x00, 0x00, 0x00,                      // 40: padding granularity
    0x10, 0x08, 0x00, 0x00,                      // 44: flags: index, chunk types reliable
    0x03, 0x00, 0x00, 0x00,                      // 48: total frames
    0x00, 0x00, 0x00, 0x00,                      // 52: initial frames
    0x01, 0x00, 0x00, 0x00,                      // 56: streams
    0x00, 0xEE, 0x02, 0x00,                      // 60: suggested buffer 192000
    0x40, 0x01, 0x00, 0x00,                      // 64: width 320
    0xC8, 0x00, 0x00, 0x00,                      // 68: height 200
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,  // 72: reserved
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,  //
    'L', 'I', 'S', 'T', 0x74, 0x00, 0x00, 0x00, 's', 't', 'r', 'l',  // 88: LIST 116 strl
    's', 't', 'r', 'h', 0x38, 0x00, 0x00, 0x00,  // 100: strh 56
    'v', 'i', 'd', 's', 'D', 'I', 'B', ' ',      // 108: video, uncompressed DIB
    0x00, 0x00, 0x00, 0x00,                      // 116: flags
    0x00, 0x00, 0x00, 0x00,                      // 120: priority, language
    0x00, 0x00, 0x00, 0x00,                      // 124: initial frames
    0x40, 0x9C, 0x00, 0x00,                      // 128: scale 40000
    0x40, 0x42, 0x0F, 0x00,                      // 132: rate 1000000
    0x00, 0x00, 0x00, 0x00,                      // 136: start
    0x03, 0x00, 0x00, 0x00,                      // 140: length in frames
    0x00, 0xEE, 0x02, 0x00,                      // 144: suggested buffer 192000
    0x34, 0x21, 0x00, 0x00,                      // 148: quality 8500
    0x00, 0x00, 0x00, 0x00,                      // 152: sample size
    0x00, 0x00, 0x00, 0x00, 0x40, 0x01, 0xC8, 0x00,  // 156: frame 0, 0, 320, 200
    's', 't', 'r', 'f', 0x28, 0x00, 0x00, 0x00,  // 164: strf 40
    0x28, 0x00, 0x00, 0x00,                      // 172: header size 40
    0x40, 0x01, 0x00, 0x00,                      // 176: width 320
    0xC8, 0x00, 0x00, 0x00,                      // 180: height 200, rows bottom-up
    0x01, 0x00, 0x18, 0x00,                      // 184: 1 plane, 24 bits a pixel
    0x00, 0x00, 0x00, 0x00,                      // 188: uncompressed
    0x00, 0xEE, 0x02, 0x00,                      // 192: image size 192000
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,  // 196: resolution
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,  // 204: colours used, important
    'J', 'U', 'N', 'K', 0x18, 0x07, 0x00, 0x00,  // 212: JUNK 1816, zeros up to 2036
};
// clang-format on

// At 2036: the "movi" list, size 576028.
constexpr uint8_t AVI_TAIL[12] = {'L', 'I', 'S', 'T', 0x1C, 0xCA, 0x08, 0x00, 'm', 'o', 'v', 'i'};

struct AviTemplate {
  uint8_t bytes[AVI_TEMPLATE_BYTES];
};

constexpr AviTemplate make_avi_template() {
  AviTemplate t{};
  for (uint32_t i = 0; i < sizeof AVI_HEAD; ++i) t.bytes[i] = AVI_HEAD[i];
  for (uint32_t i = 0; i < sizeof AVI_TAIL; ++i)
    t.bytes[AVI_TEMPLATE_BYTES - sizeof AVI_TAIL + i] = AVI_TAIL[i];
  return t;
}

constexpr AviTemplate AVI_TEMPLATE_DATA = make_avi_template();

// Chunk header ("00db", size) and index entry sizes.
constexpr int64_t AVI_CHUNK_HEADER = 8;
constexpr int64_t AVI_INDEX_ENTRY = 16;
constexpr uint32_t AVI_KEY_FRAME = 0x10;

bool write_all(std::FILE* f, const void* data, size_t size) { return std::fwrite(data, 1, size, f) == size; }

// Closes the file; a failed close (the last buffered bytes not written)
// turns a success into a failure.
// The last file failure, kept for capture_file_error.
char file_error[512];

void keep_error(const OutFile& out) { std::snprintf(file_error, sizeof file_error, "%s", out.error.c_str()); }

// Opens the temporary file for name, keeping the reason when it cannot.
bool open_out(OutFile& out, const char* name) {
  file_error[0] = 0;
  if (out_file_open(out, name)) return true;
  keep_error(out);
  return false;
}

// A capture goes to a temporary file beside name and replaces it only when
// whole; a failure leaves name as it was.
int32_t close_with(OutFile& out, bool ok) {
  const int err = errno;  // of the write that failed, when one did
  if (ok && out_file_commit(out)) return 0;
  out_file_fail(out, "can't write " + out.path + (err ? std::string(": ") + std::strerror(err) : ""));
  keep_error(out);
  out_file_discard(out);
  return -1;
}

// 24-bit DIB rows start on 4-byte boundaries; at 320 pixels a row is 960
// bytes and needs no padding.
int64_t dib_row_bytes(int32_t width) { return (static_cast<int64_t>(width) * 3 + 3) & ~int64_t(3); }

// A row of 8-bit values becomes grey 24-bit pixels.
void grey_to_rgb24(uint8_t* __restrict out, const uint8_t* __restrict in, int32_t width) {
  for (int32_t x = 0; x < width; ++x) {
    out[3 * x] = in[x];
    out[3 * x + 1] = in[x];
    out[3 * x + 2] = in[x];
  }
}

struct AviRecorder {
  OutFile out;
  std::FILE* file = nullptr;  // out.file while recording
  int32_t width = 0;
  int32_t height = 0;
  int32_t rate = 0;
  uint32_t frame_bytes = 0;
  uint32_t frames = 0;
  uint8_t* buffer = nullptr;  // one converted frame
  bool failed = false;        // some write of this recording failed
};

AviRecorder recorder;

// The file length once the index for frames recorded frames is appended.
int64_t avi_length(int64_t frames, int64_t frame_bytes) {
  return AVI_TEMPLATE_BYTES + frames * (frame_bytes + AVI_CHUNK_HEADER) + AVI_CHUNK_HEADER +
         AVI_INDEX_ENTRY * frames;
}

// The stored header describes 320x200 frames; any other size gets the
// fields that state the frame size rewritten, so that players read the
// frames as they are. At 320x200 the bytes stay exactly as stored.
void describe_frame_size(uint8_t* header, int32_t width, int32_t height, uint32_t frame_bytes) {
  le_put32(header + 60, frame_bytes);
  le_put32(header + 64, static_cast<uint32_t>(width));
  le_put32(header + 68, static_cast<uint32_t>(height));
  le_put32(header + 144, frame_bytes);
  le_put16(header + 160, static_cast<uint32_t>(width));
  le_put16(header + 162, static_cast<uint32_t>(height));
  le_put32(header + 176, static_cast<uint32_t>(width));
  le_put32(header + 180, static_cast<uint32_t>(height));
  le_put32(header + 192, frame_bytes);
}

bool patch32(std::FILE* f, long offset, uint32_t value) {
  uint8_t bytes[4];
  le_put32(bytes, value);
  return std::fseek(f, offset, SEEK_SET) == 0 && write_all(f, bytes, 4);
}

void recorder_reset() {
  std::free(recorder.buffer);
  recorder = AviRecorder{};
}

}  // namespace

const char* capture_file_error() { return file_error; }

int32_t tga_write_rgb(const char* name, const uint8_t* frame) {
  if (!name || !frame) return -1;
  OutFile file;
  if (!open_out(file, name)) return -1;
  std::FILE* f = file.file;
  constexpr size_t row_bytes = CAPTURE_WIDTH * 3;
  uint8_t* buffer = static_cast<uint8_t*>(std::malloc(row_bytes * CAPTURE_HEIGHT));
  if (!buffer) {
    out_file_discard(file);
    return -1;
  }
  for (int32_t r = 0; r < CAPTURE_HEIGHT; ++r) {
    const uint8_t* __restrict in = frame + static_cast<size_t>(CAPTURE_HEIGHT - 1 - r) * CAPTURE_WIDTH * 4;
    uint8_t* __restrict out = buffer + r * row_bytes;
    for (int32_t x = 0; x < CAPTURE_WIDTH; ++x) {
      out[3 * x] = in[4 * x + 2];
      out[3 * x + 1] = in[4 * x + 1];
      out[3 * x + 2] = in[4 * x];
    }
  }
  const bool ok =
      write_all(f, TGA_HEADER_RGB, TGA_HEADER_BYTES) && write_all(f, buffer, row_bytes * CAPTURE_HEIGHT);
  std::free(buffer);
  return close_with(file, ok);
}

int32_t tga_write_indexed(const char* name, const uint8_t* pixels, int32_t width, int32_t height,
                          const uint8_t* palette) {
  // The header holds each side in 16 bits.
  if (!name || !pixels || !palette || width < 1 || height < 1 || width > 0xFFFF || height > 0xFFFF) return -1;
  OutFile out;
  if (!open_out(out, name)) return -1;
  std::FILE* f = out.file;
  const size_t w = static_cast<size_t>(width);
  const size_t h = static_cast<size_t>(height);
  uint8_t* buffer = static_cast<uint8_t*>(std::malloc(w * h));
  uint8_t* map = static_cast<uint8_t*>(std::malloc(TGA_COLOUR_MAP_BYTES));
  if (!buffer || !map) {
    std::free(buffer);
    std::free(map);
    out_file_discard(out);
    return -1;
  }
  uint8_t header[TGA_HEADER_BYTES];
  std::memcpy(header, TGA_HEADER_INDEXED, TGA_HEADER_BYTES);
  le_put16(header + 12, static_cast<uint32_t>(width));
  le_put16(header + 14, static_cast<uint32_t>(height));
  for (size_t r = 0; r < h; ++r) std::memcpy(buffer + r * w, pixels + (h - 1 - r) * w, w);
  // The DAC's 6-bit intensities scaled to 8 bits, blue first.
  for (int i = 0; i < 256; ++i) {
    map[3 * i] = static_cast<uint8_t>(palette[3 * i + 2] * 4);
    map[3 * i + 1] = static_cast<uint8_t>(palette[3 * i + 1] * 4);
    map[3 * i + 2] = static_cast<uint8_t>(palette[3 * i] * 4);
  }
  const bool ok = write_all(f, header, TGA_HEADER_BYTES) && write_all(f, map, TGA_COLOUR_MAP_BYTES) &&
                  write_all(f, buffer, w * h);
  std::free(buffer);
  std::free(map);
  return close_with(out, ok);
}

int32_t avi_open(const char* name, int32_t width, int32_t height, int32_t rate) {
  if (recorder.file || !name || width < 1 || height < 1 || width > 0xFFFF || height > 0xFFFF || rate < 1)
    return -1;
  const int64_t frame_bytes = dib_row_bytes(width) * height;
  // Even one frame must fit.
  if (avi_length(1, frame_bytes) > AVI_FILE_LIMIT) return -1;
  OutFile out;
  if (!open_out(out, name)) return -1;
  std::FILE* f = out.file;
  uint8_t header[AVI_TEMPLATE_BYTES];
  std::memcpy(header, AVI_TEMPLATE_DATA.bytes, AVI_TEMPLATE_BYTES);
  describe_frame_size(header, width, height, static_cast<uint32_t>(frame_bytes));
  uint8_t* buffer = static_cast<uint8_t*>(std::calloc(static_cast<size_t>(frame_bytes), 1));
  if (!buffer || !write_all(f, header, AVI_TEMPLATE_BYTES)) {
    std::free(buffer);
    out_file_discard(out);
    return -1;
  }
  recorder.out = std::move(out);
  recorder.file = f;
  recorder.width = width;
  recorder.height = height;
  recorder.rate = rate;
  recorder.frame_bytes = static_cast<uint32_t>(frame_bytes);
  recorder.frames = 0;
  recorder.buffer = buffer;
  recorder.failed = false;
  return 0;
}

int32_t avi_add_frame(const uint8_t* pixels) {
  if (!recorder.file || !pixels) return -1;
  if (recorder.failed) return -1;  // the file is broken already; stop writing into it
  if (avi_length(static_cast<int64_t>(recorder.frames) + 1, recorder.frame_bytes) > AVI_FILE_LIMIT) return -1;
  uint8_t chunk[AVI_CHUNK_HEADER];
  riff_put_chunk(chunk, "00db", recorder.frame_bytes);
  const size_t w = static_cast<size_t>(recorder.width);
  const size_t h = static_cast<size_t>(recorder.height);
  const size_t stride = static_cast<size_t>(dib_row_bytes(recorder.width));
  for (size_t r = 0; r < h; ++r)
    grey_to_rgb24(recorder.buffer + r * stride, pixels + (h - 1 - r) * w, recorder.width);
  if (!write_all(recorder.file, chunk, sizeof chunk) ||
      !write_all(recorder.file, recorder.buffer, recorder.frame_bytes)) {
    recorder.failed = true;
    return -1;
  }
  ++recorder.frames;
  return 0;
}

int32_t avi_close() {
  if (!recorder.file) return -1;
  const uint32_t n = recorder.frames;
  const uint32_t f = recorder.frame_bytes;
  std::FILE* file = recorder.file;
  bool ok = !recorder.failed;

  uint8_t entry[AVI_INDEX_ENTRY];
  riff_put_chunk(entry, "idx1", static_cast<uint32_t>(AVI_INDEX_ENTRY * n));
  ok = ok && write_all(file, entry, AVI_CHUNK_HEADER);
  for (uint32_t i = 0; ok && i < n; ++i) {
    riff_put_tag(entry, "00db");
    le_put32(entry + 4, AVI_KEY_FRAME);
    le_put32(entry + 8, 4 + i * (f + 8));
    le_put32(entry + 12, f);
    ok = write_all(file, entry, AVI_INDEX_ENTRY);
  }

  const uint32_t riff_size = static_cast<uint32_t>(avi_length(n, f) - 8);
  const uint32_t frame_us = static_cast<uint32_t>(1000000 / recorder.rate);
  ok = ok && patch32(file, 4, riff_size);
  ok = ok && patch32(file, 32, frame_us) && patch32(file, 128, frame_us);
  ok = ok && patch32(file, 2040, n * (f + 8) + 4);
  ok = ok && patch32(file, 48, n) && patch32(file, 140, n);
  OutFile out = std::move(recorder.out);
  recorder.file = nullptr;
  recorder_reset();
  return close_with(out, ok);
}
