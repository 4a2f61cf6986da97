// The TGA decoder: rows are always taken as stored bottom row first, and
// colour-mapped pixels are kept as 255 - index with both palettes laid out
// for the stored value.
#include "assets/tga.h"

#include <cstdio>
#include <cstdlib>

namespace {

enum TgaType : uint8_t { TGA_COLOUR_MAPPED = 1, TGA_TRUE_COLOUR = 2, TGA_GREY = 3 };

// Blocks obtained so far; on failure all of them go back, so a rejected
// member leaves the record untouched.
struct TgaBlocks {
  uint8_t* pixels = nullptr;
  uint8_t* planes = nullptr;
  uint8_t* dac = nullptr;
  uint8_t* scratch = nullptr;
};

void release_blocks(TgaBlocks* b) {
  std::free(b->pixels);
  std::free(b->planes);
  std::free(b->dac);
  std::free(b->scratch);
}

bool read_at(std::FILE* f, uint64_t offset, uint8_t* out, size_t bytes) {
  return std::fseek(f, static_cast<long>(offset), SEEK_SET) == 0 && std::fread(out, 1, bytes, f) == bytes;
}

uint8_t* obtain(size_t bytes) { return bytes ? static_cast<uint8_t*>(std::malloc(bytes)) : nullptr; }

// Output row y is file row h - 1 - y.
void flip_rows(uint8_t* __restrict out, const uint8_t* __restrict in, size_t row_bytes, size_t h) {
  for (size_t y = 0; y < h; ++y) {
    const uint8_t* __restrict src = in + (h - 1 - y) * row_bytes;
    uint8_t* __restrict dst = out + y * row_bytes;
    for (size_t x = 0; x < row_bytes; ++x) dst[x] = src[x];
  }
}

// As flip_rows, storing each pixel as 255 - index.
void flip_rows_inverted(uint8_t* __restrict out, const uint8_t* __restrict in, size_t w, size_t h) {
  for (size_t y = 0; y < h; ++y) {
    const uint8_t* __restrict src = in + (h - 1 - y) * w;
    uint8_t* __restrict dst = out + y * w;
    for (size_t x = 0; x < w; ++x) dst[x] = static_cast<uint8_t>(~src[x]);
  }
}

// Blue-green-red file pixels to red-green-blue, rows flipped.
void flip_rows_swap(uint8_t* __restrict out, const uint8_t* __restrict in, size_t w, size_t h) {
  for (size_t y = 0; y < h; ++y) {
    const uint8_t* __restrict src = in + (h - 1 - y) * w * 3;
    uint8_t* __restrict dst = out + y * w * 3;
    for (size_t x = 0; x < w; ++x) {
      dst[3 * x] = src[3 * x + 2];
      dst[3 * x + 1] = src[3 * x + 1];
      dst[3 * x + 2] = src[3 * x];
    }
  }
}

void build_palettes(uint8_t* __restrict planes, uint8_t* __restrict dac, const uint8_t* __restrict map) {
  for (int i = 0; i < 256; ++i) {
    const uint8_t b = map[3 * i], g = map[3 * i + 1], r = map[3 * i + 2];
    const int v = 255 - i;
    planes[v] = b;
    planes[256 + v] = g;
    planes[512 + v] = r;
    dac[3 * v] = static_cast<uint8_t>(r >> 2);
    dac[3 * v + 1] = static_cast<uint8_t>(g >> 2);
    dac[3 * v + 2] = static_cast<uint8_t>(b >> 2);
  }
}

// Decodes the pixel data after the header; false on any failure.
bool decode_body(std::FILE* f, uint32_t offset, uint32_t size, uint8_t type, size_t w, size_t h,
                 TgaBlocks* blocks) {
  const uint64_t data = static_cast<uint64_t>(offset) + TGA_HEADER_BYTES;
  const size_t count = w * h;
  switch (type) {
    case TGA_GREY:
      if (TGA_HEADER_BYTES + static_cast<uint64_t>(count) > size) return false;
      blocks->pixels = obtain(count);
      blocks->scratch = obtain(count);
      if (!blocks->pixels || !blocks->scratch || !read_at(f, data, blocks->scratch, count)) return false;
      flip_rows(blocks->pixels, blocks->scratch, w, h);
      return true;
    case TGA_TRUE_COLOUR:
      if (TGA_HEADER_BYTES + 3 * static_cast<uint64_t>(count) > size) return false;
      blocks->pixels = obtain(3 * count);
      blocks->scratch = obtain(3 * count);
      if (!blocks->pixels || !blocks->scratch || !read_at(f, data, blocks->scratch, 3 * count)) return false;
      flip_rows_swap(blocks->pixels, blocks->scratch, w, h);
      return true;
    case TGA_COLOUR_MAPPED:
      // The map is always read as 256 entries of 24 bits, whatever the header says.
      if (TGA_HEADER_BYTES + TGA_COLOUR_MAP_BYTES + static_cast<uint64_t>(count) > size) return false;
      blocks->pixels = obtain(count);
      blocks->planes = obtain(TGA_COLOUR_MAP_BYTES);
      blocks->dac = obtain(TGA_COLOUR_MAP_BYTES);
      blocks->scratch = obtain(count > TGA_COLOUR_MAP_BYTES ? count : TGA_COLOUR_MAP_BYTES);
      if (!blocks->pixels || !blocks->planes || !blocks->dac || !blocks->scratch) return false;
      if (!read_at(f, data, blocks->scratch, TGA_COLOUR_MAP_BYTES)) return false;
      build_palettes(blocks->planes, blocks->dac, blocks->scratch);
      if (!read_at(f, data + TGA_COLOUR_MAP_BYTES, blocks->scratch, count)) return false;
      flip_rows_inverted(blocks->pixels, blocks->scratch, w, h);
      return true;
    default:
      // Run-length and other types are not decoded; the show has no use for them.
      return false;
  }
}

}  // namespace

int tga_decode(const char* path, uint32_t offset, ImageRecord* record, uint32_t size) {
  std::FILE* f = std::fopen(path, "rb");
  if (f == nullptr) return -1;
  uint8_t header[TGA_HEADER_BYTES];
  TgaBlocks blocks;
  bool ok = size >= TGA_HEADER_BYTES && read_at(f, offset, header, TGA_HEADER_BYTES);
  uint16_t w = 0, h = 0;
  uint8_t type = 0;
  if (ok) {
    type = header[2];
    w = static_cast<uint16_t>(header[12] | (header[13] << 8));
    h = static_cast<uint16_t>(header[14] | (header[15] << 8));
    ok = w != 0 && h != 0 && decode_body(f, offset, size, type, w, h, &blocks);
  }
  std::fclose(f);
  if (!ok) {
    release_blocks(&blocks);
    return -1;
  }
  std::free(blocks.scratch);
  record->pixels = blocks.pixels;
  if (type == TGA_COLOUR_MAPPED) {
    // kind is left alone: a fresh record is already IMG_INDEXED.
    record->pal_planes = blocks.planes;
    record->pal_dac = blocks.dac;
  } else {
    record->kind = type == TGA_GREY ? IMG_GREY : IMG_RGB;
  }
  record->width = w;
  record->height = h;
  return 0;
}
