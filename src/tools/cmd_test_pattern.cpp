// kvtool test-pattern: writes the output layer's 2048x2048 checkerboard
// test pattern as "test.raw" in the current directory.
#include <cstdio>

#include "display/output.h"
#include "tools/cli/commands.h"

int cmd_test_pattern(const ToolArgs&) {
  write_test_pattern();
  std::printf("wrote test.raw (%ux%u bytes)\n", TEST_PATTERN_SIDE, TEST_PATTERN_SIDE);
  return 0;
}
