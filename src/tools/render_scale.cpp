// Nearest-neighbour enlargement by whole factors: each output row is built
// once from a view row and copied down the block.
#include "tools/render_scale.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>

namespace {

bool parse_dimension(const std::string& text, int most, int* value) {
  if (text.empty() || text.size() > 5 || text.find_first_not_of("0123456789") != std::string::npos)
    return false;
  const int v = std::stoi(text);
  if (v < 1 || v > most) return false;
  *value = v;
  return true;
}

}  // namespace

bool render_parse_size(const char* text, int* width, int* height) {
  if (!text) return false;
  std::string s = text;
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  static constexpr struct {
    const char* name;
    int width, height;
  } NAMED[] = {{"720p", 1280, 720}, {"1080p", 1920, 1080}, {"1440p", 2560, 1440}, {"4k", 3840, 2160}};
  for (const auto& n : NAMED)
    if (s == n.name) {
      *width = n.width;
      *height = n.height;
      return true;
    }
  const size_t x = s.find('x');
  int w = 0, h = 0;
  if (x == std::string::npos || !parse_dimension(s.substr(0, x), RENDER_MAX_WIDTH, &w) ||
      !parse_dimension(s.substr(x + 1), RENDER_MAX_HEIGHT, &h))
    return false;
  *width = w;
  *height = h;
  return true;
}

int render_scale_factor(int view_width, int view_height, int out_width, int out_height) {
  if (view_width <= 0 || view_height <= 0) return 0;
  return std::min(out_width / view_width, out_height / view_height);
}

RenderPlacement render_place(int view_width, int view_height, int out_width, int out_height) {
  RenderPlacement p;
  p.factor = render_scale_factor(view_width, view_height, out_width, out_height);
  if (p.factor < 1) return p;
  p.left = (out_width - p.factor * view_width) / 2;
  p.top = (out_height - p.factor * view_height) / 2;
  return p;
}

bool render_scale(RenderScaler& s, const uint8_t* rgb, int width, int height) {
  const RenderPlacement place = render_place(width, height, s.out_width, s.out_height);
  const int k = place.factor;
  if (k < 1) return false;
  const size_t out_stride = static_cast<size_t>(s.out_width) * 3;
  // The black margins stay black from one frame to the next; they are only
  // painted again when the picture moves.
  if (s.frame.size() != out_stride * static_cast<size_t>(s.out_height) || k != s.factor ||
      width != s.view_width || height != s.view_height) {
    s.frame.assign(out_stride * static_cast<size_t>(s.out_height), 0);
    s.factor = k;
    s.view_width = width;
    s.view_height = height;
  }
  const int left = place.left;
  const int top = place.top;
  const size_t in_stride = static_cast<size_t>(width) * 3;
  const size_t run = static_cast<size_t>(k) * in_stride;  // one scaled row's picture bytes
  for (int y = 0; y < height; ++y) {
    uint8_t* first =
        s.frame.data() + static_cast<size_t>(top + y * k) * out_stride + static_cast<size_t>(left) * 3;
    const uint8_t* in = rgb + static_cast<size_t>(y) * in_stride;
    uint8_t* out = first;
    for (int x = 0; x < width; ++x, in += 3)
      for (int r = 0; r < k; ++r, out += 3) {
        out[0] = in[0];
        out[1] = in[1];
        out[2] = in[2];
      }
    for (int r = 1; r < k; ++r) std::memcpy(first + static_cast<size_t>(r) * out_stride, first, run);
  }
  return true;
}
