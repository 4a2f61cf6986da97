// The test-pattern writer: ten checkerboards of falling size and weight
// summed into a 2048x2048 byte picture, written raw to "test.raw".
#include <cstdio>
#include <cstdlib>
#include <string>

#include "display/output.h"
#include "platform/base/files.h"
#include "platform/base/process_exit.h"

namespace {

// Weight of the checkerboard of bit 10 - k; together they reach 255.
const uint8_t CHECKER_WEIGHTS[10] = {62, 52, 46, 32, 24, 16, 11, 6, 4, 2};

// Kept until the program ends, as the pattern's only owner.
uint8_t* pattern = nullptr;

[[noreturn]] void cannot_write(const std::string& why) {
  std::fprintf(stderr, "%s\n", why.c_str());
  process_exit(1);
}

}  // namespace

void write_test_pattern() {
  if (!pattern) pattern = static_cast<uint8_t*>(std::malloc(TEST_PATTERN_BYTES));
  if (!pattern) process_exit(0);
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
  // A new test.raw replaces an older one whole, and only once it is whole.
  std::string why;
  if (!out_file_write_whole("test.raw", pattern, TEST_PATTERN_BYTES, &why)) cannot_write(why);
}
