// In-memory encoders for the picture formats the show reads: 8-bit TGA
// (grey and grey colour-mapped) and greyscale or colour JPEG through libjpeg.
#pragma once

#include <cstdint>
#include <vector>

// All encoders take pixels top row first, rows packed (width bytes per row
// for grey, 3 * width bytes red-green-blue for colour), and return the whole
// file's bytes; an empty vector means the size was out of range (0, or more
// than the format holds) or the library refused.

// TGA type 3 (uncompressed grey), rows stored bottom row first.
std::vector<uint8_t> tga_encode_grey(int width, int height, const uint8_t* pixels);

// TGA type 1 (uncompressed, 256-entry 24-bit colour map). The decoder keeps
// 255 - index, so each pixel v is written as index 255 - v and the colour map
// holds grey 255 - i at entry i: the show reads back v, and any ordinary TGA
// viewer shows the same picture.
std::vector<uint8_t> tga_encode_indexed_grey(int width, int height, const uint8_t* pixels);

// Baseline JPEG, one component; quality 1..100.
std::vector<uint8_t> jpeg_encode_grey(int width, int height, const uint8_t* pixels, int quality = 90);

// Baseline JPEG, three components (YCbCr with the library's default 2x2
// chroma subsampling) from red-green-blue pixels; quality 1..100.
std::vector<uint8_t> jpeg_encode_rgb(int width, int height, const uint8_t* pixels, int quality = 90);
