// kvicon: the build's icon maker. Writes the desktop icon drawn from an
// archive's face picture as a grey-and-alpha PNG of each size asked for.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "tools/icon/icon.h"
#include "tools/png.h"

int main(int argc, char** argv) {
  if (argc < 4 || (argc - 2) % 2 != 0) {
    std::fprintf(stderr, "usage: kvicon ARCHIVE SIZE OUT.png [SIZE OUT.png]...\n");
    return 2;
  }
  for (int i = 2; i < argc; i += 2) {
    char* end = nullptr;
    const long size = std::strtol(argv[i], &end, 10);
    if (end == argv[i] || *end != '\0' || size < ICON_MIN_SIZE || size > ICON_MAX_SIZE) {
      std::fprintf(stderr, "kvicon: the size must be a whole number from %d to %d, not '%s'\n", ICON_MIN_SIZE,
                   ICON_MAX_SIZE, argv[i]);
      return 2;
    }
    std::vector<uint8_t> pixels;
    std::string error;
    if (!icon_render(argv[1], static_cast<int>(size), &pixels, &error)) {
      std::fprintf(stderr, "kvicon: %s\n", error.c_str());
      return 1;
    }
    if (!png_write(argv[i + 1], static_cast<int>(size), static_cast<int>(size), 2, pixels.data())) return 1;
  }
  return 0;
}
