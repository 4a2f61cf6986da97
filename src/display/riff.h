// Little-endian field writers for the RIFF files the capture code makes: the
// 8-bit recorder's fixed header and the offline renderer's two-stream AVI.
#pragma once

#include <cstdint>
#include <cstring>

inline void le_put16(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}

inline void le_put32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

inline uint32_t le_get32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
         static_cast<uint32_t>(p[3]) << 24;
}

// A four-character code such as "00db", without its terminating NUL.
inline void riff_put_tag(uint8_t* p, const char* tag) { std::memcpy(p, tag, 4); }

// A chunk header: the code, then the size of what follows it.
inline void riff_put_chunk(uint8_t* p, const char* tag, uint32_t size) {
  riff_put_tag(p, tag);
  le_put32(p + 4, size);
}

// The largest file either AVI writer makes: AVI 1.0 readers stop at 1 GiB,
// and every size field then stays well inside 32 bits.
inline constexpr int64_t AVI_FILE_LIMIT = int64_t(1) << 30;
