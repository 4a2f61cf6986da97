// The frame digest: FNV-1a with a word at a time in place of a byte.
#include "display/digest.h"

#include <cinttypes>
#include <cstdio>

namespace {
constexpr uint64_t FNV_OFFSET = 14695981039346656037ull;
constexpr uint64_t FNV_PRIME = 1099511628211ull;

uint64_t load_le64(const uint8_t* p) {
  uint64_t v = 0;
  for (int k = 7; k >= 0; --k) v = (v << 8) | p[k];
  return v;
}
}  // namespace

uint64_t frame_digest(const uint8_t* bytes, size_t size) {
  uint64_t h = FNV_OFFSET;
  size_t i = 0;
  for (; i + 8 <= size; i += 8) h = (h ^ load_le64(bytes + i)) * FNV_PRIME;
  if (i < size) {
    uint8_t tail[8] = {};
    for (size_t k = 0; i + k < size; ++k) tail[k] = bytes[i + k];
    h = (h ^ load_le64(tail)) * FNV_PRIME;
  }
  return (h ^ static_cast<uint64_t>(size)) * FNV_PRIME;
}

std::string frame_digest_line(int64_t frame, int32_t order, int32_t row, uint64_t digest) {
  char line[64];
  std::snprintf(line, sizeof line, "%" PRId64 " %d:%d %016" PRIx64, frame, order, row, digest);
  return line;
}
