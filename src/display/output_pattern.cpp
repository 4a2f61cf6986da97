// The test-pattern writer: ten checkerboards of falling size and weight
// summed into a 2048x2048 byte picture, written raw to "test.raw".
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "display/output.h"

namespace {

// Weight of the checkerboard of bit 10 - k; together they reach 255.
const uint8_t CHECKER_WEIGHTS[10] = {62, 52, 46, 32, 24, 16, 11, 6, 4, 2};

// Kept until the program ends, as the pattern's only owner.
uint8_t* pattern = nullptr;

[[noreturn]] void cannot_write(const char* what) {
  std::fprintf(stderr, "can't write test.raw: %s: %s\n", what, std::strerror(errno));
  std::exit(1);
}

}  // namespace

void write_test_pattern() {
  if (!pattern) pattern = static_cast<uint8_t*>(std::malloc(TEST_PATTERN_BYTES));
  if (!pattern) std::exit(0);
  // A byte depends only on which bits x and y differ in: one sum per value
  // of x xor y, then each row is a lookup.
  uint8_t by_difference[TEST_PATTERN_SIDE] = {};
  for (uint32_t d = 0; d < TEST_PATTERN_SIDE; ++d)
    for (int k = 0; k < 10; ++k)
      if (d >> (10 - k) & 1) by_difference[d] = static_cast<uint8_t>(by_difference[d] + CHECKER_WEIGHTS[k]);
  for (uint32_t y = 0; y < TEST_PATTERN_SIDE; ++y) {
    uint8_t* __restrict row = pattern + y * TEST_PATTERN_SIDE;
    for (uint32_t x = 0; x < TEST_PATTERN_SIDE; ++x) row[x] = by_difference[x ^ y];
  }
  // An older, longer test.raw is cut to the new length ("wb").
  std::FILE* f = std::fopen("test.raw", "wb");
  if (!f) cannot_write("opening");
  if (std::fwrite(pattern, 1, TEST_PATTERN_BYTES, f) != TEST_PATTERN_BYTES) cannot_write("writing");
  if (std::fclose(f) != 0) cannot_write("closing");
}
