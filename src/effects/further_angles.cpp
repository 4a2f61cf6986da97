// The two angle functions: an arctangent in 512ths of a turn, and the
// search that finds an angle's SineTable index from a horizontal distance.
#include <cmath>
#include <cstdlib>

#include "effects/further.h"

namespace {

// 254 / pi as a single-precision constant: a right angle comes out just
// under 127, so the quarter angle stays within 0..126.
constexpr double QUARTER_SCALE = 80.8507080078125;

// floor(sqrt(v)) exactly: differences of two 32-bit coordinates square to
// more than 64 bits, and a floating-point root alone can land one too high.
int64_t floor_sqrt(unsigned __int128 v) {
  auto r = static_cast<uint64_t>(std::sqrt(static_cast<long double>(v)));
  while (r > 0 && static_cast<unsigned __int128>(r) * r > v) --r;
  while (static_cast<unsigned __int128>(r + 1) * (r + 1) <= v) ++r;
  return static_cast<int64_t>(r);
}

}  // namespace

int32_t point_angle(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  const int64_t dx = int64_t{x2} - x1, dy = int64_t{y2} - y1;
  if (dx == 0 && dy == 0) return 0;  // no direction at all
  if (dy == 0) return dx > 0 ? 511 : 256;
  if (dx == 0) return dy > 0 ? 129 : 383;
  const double ratio = static_cast<double>(std::llabs(dy)) / static_cast<double>(std::llabs(dx));
  const auto q = static_cast<int32_t>(std::atan(ratio) * QUARTER_SCALE);
  if (dx > 0) return dy > 0 ? q : 511 - q;
  return dy > 0 ? 256 - q : 256 + q;
}

int32_t sine_angle_search(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  const int64_t dx = int64_t{x2} - x1, dy = int64_t{y2} - y1;
  const auto ax = static_cast<unsigned __int128>(std::llabs(dx));
  const auto ay = static_cast<unsigned __int128>(std::llabs(dy));
  const int64_t d = floor_sqrt(ax * ax + ay * ay);
  for (int32_t i = 0; i < SINE_TABLE_ENTRIES; i += 2)
    if (d * SineTable[i] / 256 == dx) return i;  // C++ division truncates toward zero
  return 0;
}
