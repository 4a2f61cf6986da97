// Reading PNGs back in tests: what kvtool wrote, as RGB bytes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct Picture {
  int width = 0, height = 0;
  std::vector<uint8_t> rgb;
  const uint8_t* at(int x, int y) const { return &rgb[(size_t(y) * width + x) * 3]; }
};

// Reads any PNG as 8-bit RGB; false when it is missing or not a PNG.
bool read_png(const std::string& path, Picture* pic);
