// In-memory TGA and JPEG encoders, used by the data generator, kvtool and
// the tests' fixture archives.
#include "assets/encode.h"

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <jpeglib.h>

namespace {

constexpr int TGA_HEADER = 18;
constexpr int TGA_COLOUR_MAP = 768;
constexpr int JPEG_MAX_SIDE = 65500;  // libjpeg's own limit

bool tga_size_ok(int width, int height) {
  return width > 0 && height > 0 && width <= 0xFFFF && height <= 0xFFFF;
}

void tga_header(uint8_t* h, int type, int width, int height) {
  std::memset(h, 0, TGA_HEADER);
  h[2] = static_cast<uint8_t>(type);
  if (type == 1) {
    h[1] = 1;     // a colour map is present
    h[5] = 0x00;  // 256 entries
    h[6] = 0x01;
    h[7] = 24;  // of 24 bits each
  }
  h[12] = static_cast<uint8_t>(width);
  h[13] = static_cast<uint8_t>(width >> 8);
  h[14] = static_cast<uint8_t>(height);
  h[15] = static_cast<uint8_t>(height >> 8);
  h[16] = 8;
}

// Bottom row first, as the decoder reads every TGA.
void tga_rows(uint8_t* __restrict out, const uint8_t* __restrict pixels, int width, int height,
              uint8_t xor_mask) {
  const size_t w = static_cast<size_t>(width);
  for (int y = 0; y < height; ++y) {
    const uint8_t* __restrict src = pixels + static_cast<size_t>(height - 1 - y) * w;
    uint8_t* __restrict dst = out + static_cast<size_t>(y) * w;
    for (size_t x = 0; x < w; ++x) dst[x] = src[x] ^ xor_mask;
  }
}

// The destination buffer lives here rather than in the encoding frame: the
// library writes it through a pointer, and the error path must still see it.
struct EncodeErrorHandler {
  jpeg_error_mgr pub;
  jmp_buf recovery;
  unsigned char* buffer;
  unsigned long size;
};

void encode_error_exit(j_common_ptr object) {
  (*object->err->output_message)(object);
  std::longjmp(reinterpret_cast<EncodeErrorHandler*>(object->err)->recovery, 1);
}

// Kept free of C++ objects with destructors: a libjpeg error longjmps back
// into this frame. Returns a malloc'd buffer (or null) and its length.
unsigned char* jpeg_encode_plain(int width, int height, int components, const uint8_t* pixels, int quality,
                                 unsigned long* length) {
  jpeg_compress_struct cinfo;
  EncodeErrorHandler handler;
  handler.buffer = nullptr;
  handler.size = 0;
  cinfo.err = jpeg_std_error(&handler.pub);
  handler.pub.error_exit = encode_error_exit;
  if (setjmp(handler.recovery)) {
    jpeg_destroy_compress(&cinfo);
    std::free(handler.buffer);
    *length = 0;
    return nullptr;
  }
  jpeg_create_compress(&cinfo);
  jpeg_mem_dest(&cinfo, &handler.buffer, &handler.size);
  cinfo.image_width = static_cast<JDIMENSION>(width);
  cinfo.image_height = static_cast<JDIMENSION>(height);
  cinfo.input_components = components;
  cinfo.in_color_space = components == 1 ? JCS_GRAYSCALE : JCS_RGB;
  jpeg_set_defaults(&cinfo);
  jpeg_set_quality(&cinfo, quality, TRUE);
  jpeg_start_compress(&cinfo, TRUE);
  const size_t row = static_cast<size_t>(width) * static_cast<size_t>(components);
  while (cinfo.next_scanline < cinfo.image_height) {
    JSAMPROW line = const_cast<JSAMPROW>(pixels + cinfo.next_scanline * row);
    jpeg_write_scanlines(&cinfo, &line, 1);
  }
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  *length = handler.size;
  return handler.buffer;
}

std::vector<uint8_t> jpeg_encode(int width, int height, int components, const uint8_t* pixels, int quality) {
  if (width <= 0 || height <= 0 || width > JPEG_MAX_SIDE || height > JPEG_MAX_SIDE) return {};
  if (quality < 1) quality = 1;
  if (quality > 100) quality = 100;
  unsigned long length = 0;
  unsigned char* data = jpeg_encode_plain(width, height, components, pixels, quality, &length);
  if (data == nullptr) return {};
  std::vector<uint8_t> out(data, data + length);
  std::free(data);
  return out;
}

}  // namespace

std::vector<uint8_t> tga_encode_grey(int width, int height, const uint8_t* pixels) {
  if (!tga_size_ok(width, height)) return {};
  const size_t count = static_cast<size_t>(width) * static_cast<size_t>(height);
  std::vector<uint8_t> out(TGA_HEADER + count);
  tga_header(out.data(), 3, width, height);
  tga_rows(out.data() + TGA_HEADER, pixels, width, height, 0x00);
  return out;
}

std::vector<uint8_t> tga_encode_indexed_grey(int width, int height, const uint8_t* pixels) {
  if (!tga_size_ok(width, height)) return {};
  const size_t count = static_cast<size_t>(width) * static_cast<size_t>(height);
  std::vector<uint8_t> out(TGA_HEADER + TGA_COLOUR_MAP + count);
  tga_header(out.data(), 1, width, height);
  uint8_t* map = out.data() + TGA_HEADER;
  for (int i = 0; i < 256; ++i) {
    const uint8_t grey = static_cast<uint8_t>(255 - i);
    map[3 * i] = map[3 * i + 1] = map[3 * i + 2] = grey;
  }
  tga_rows(out.data() + TGA_HEADER + TGA_COLOUR_MAP, pixels, width, height, 0xFF);
  return out;
}

std::vector<uint8_t> jpeg_encode_grey(int width, int height, const uint8_t* pixels, int quality) {
  return jpeg_encode(width, height, 1, pixels, quality);
}

std::vector<uint8_t> jpeg_encode_rgb(int width, int height, const uint8_t* pixels, int quality) {
  return jpeg_encode(width, height, 3, pixels, quality);
}
