// kvtool test-pattern: writes the output layer's 2048x2048 checkerboard
// test pattern as "test.raw" in the current directory.
#include <cstdio>

#include "display/output.h"
#include "tools/commands.h"

int cmd_test_pattern(int argc, char** argv) {
  if (argc > 1) {
    std::fprintf(stderr, "kvtool test-pattern: unexpected argument '%s'\n", argv[1]);
    tool_usage(argv[0]);
    return 2;
  }
  write_test_pattern();
  std::printf("wrote test.raw (%ux%u bytes)\n", TEST_PATTERN_SIDE, TEST_PATTERN_SIDE);
  return 0;
}
