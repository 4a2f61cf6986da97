// Decoding uncompressed 8-bit and 24-bit TGA members of kv.dat into
// ImageRecords: grey (type 3), true colour (type 2) and colour-mapped (type 1).
#pragma once

#include <cstdint>

#include "assets/image.h"

inline constexpr int TGA_HEADER_BYTES = 18;
inline constexpr int TGA_COLOUR_MAP_BYTES = 768;  // 256 entries of blue, green, red
// Member size for callers that do not know it: only the file's end limits reads.
inline constexpr uint32_t TGA_ANY_SIZE = 0xFFFFFFFF;

// Fills record from the TGA member at offset in the file at path; 0 on
// success, -1 when the file cannot be opened or read, a block cannot be had,
// the width or height is 0, the type is not 1, 2 or 3, or the member (size
// bytes long) is shorter than its header says. Prints nothing; on failure
// the record is left as it was.
int tga_decode(const char* path, uint32_t offset, ImageRecord* record, uint32_t size = TGA_ANY_SIZE);
