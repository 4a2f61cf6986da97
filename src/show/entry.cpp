// Placeholder entry until the frame loop lands: says what is missing.
#include "show/entry.h"

#include <cstdio>

int korvane_main() {
  std::printf("korvane: the show's frame loop is not built yet; see the project's open issues.\n");
  return 1;
}
