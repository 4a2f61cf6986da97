// kvtool capture-test: writes a still of each kind and a short recording
// through the capture writers, for checking them in other programs.
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "display/capture.h"
#include "platform/base/files.h"
#include "show/fade.h"
#include "tools/commands.h"

namespace {

constexpr int W = CAPTURE_WIDTH;
constexpr int H = CAPTURE_HEIGHT;

// Colour bars over the top two thirds, a red-to-blue ramp below: every
// channel and the row order show at a glance.
std::vector<uint8_t> test_frame() {
  static const uint8_t bars[8][3] = {{255, 255, 255}, {255, 255, 0}, {0, 255, 255}, {0, 255, 0},
                                     {255, 0, 255},   {255, 0, 0},   {0, 0, 255},   {0, 0, 0}};
  std::vector<uint8_t> frame(static_cast<size_t>(W) * H * 4);
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) {
      uint8_t* p = &frame[(static_cast<size_t>(y) * W + x) * 4];
      if (y < H * 2 / 3) {
        std::memcpy(p, bars[x * 8 / W], 3);
      } else {
        const int v = x * 255 / (W - 1);
        p[0] = static_cast<uint8_t>(255 - v);
        p[1] = 0;
        p[2] = static_cast<uint8_t>(v);
      }
    }
  return frame;
}

// A diagonal grey ramp with a bright frame round the edge, moved along by
// phase so that the frames of a recording differ.
std::vector<uint8_t> test_picture(int phase) {
  std::vector<uint8_t> pixels(static_cast<size_t>(W) * H);
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) {
      const bool edge = x < 4 || y < 4 || x >= W - 4 || y >= H - 4;
      pixels[static_cast<size_t>(y) * W + x] =
          edge ? 255 : static_cast<uint8_t>((x + y + phase) % (W + H) * 255 / (W + H - 1));
    }
  return pixels;
}

bool make_dir(const std::string& dir) {
  struct stat st;
  if (stat(dir.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) return true;
    std::fprintf(stderr, "kvtool capture-test: %s is not a folder\n", dir.c_str());
    return false;
  }
  if (mkdir(dir.c_str(), 0777) == 0) return true;
  std::fprintf(stderr, "kvtool capture-test: can't create %s: %s\n", dir.c_str(), std::strerror(errno));
  return false;
}

bool check(int32_t status, const std::string& path) {
  if (status == 0) return true;
  if (*capture_file_error()) {
    std::fprintf(stderr, "kvtool capture-test: %s\n", capture_file_error());
    return false;
  }
  const int err = errno;
  std::fprintf(stderr, "kvtool capture-test: can't write %s%s%s\n", path.c_str(), err ? ": " : "",
               err ? std::strerror(err) : "");
  return false;
}

}  // namespace

int cmd_capture_test(const ToolArgs& args) {
  const std::string dir = args.positional[0];
  if (!make_dir(dir)) return 1;

  const std::string rgb = dir + "/rgb.tga";
  const std::string indexed = dir + "/indexed.tga";
  const std::string avi = dir + "/test.avi";
  // A name taken by a device, FIFO or folder is refused before any is written.
  for (const std::string* path : {&rgb, &indexed, &avi}) {
    const std::string refusal = out_file_refusal(*path);
    if (!refusal.empty()) {
      std::fprintf(stderr, "kvtool capture-test: %s\n", refusal.c_str());
      return 1;
    }
  }
  errno = 0;
  if (!check(tga_write_rgb(rgb.c_str(), test_frame().data()), rgb)) return 1;

  base_palette_fill();  // the show's grey ramp
  errno = 0;
  if (!check(tga_write_indexed(indexed.c_str(), test_picture(0).data(), W, H, base_palette), indexed))
    return 1;

  errno = 0;
  bool ok = avi_open(avi.c_str(), W, H, 25) == 0;
  for (int frame = 0; ok && frame < 3; ++frame) ok = avi_add_frame(test_picture(frame * 160).data()) == 0;
  if (avi_close() != 0) ok = false;
  if (!check(ok ? 0 : -1, avi)) return 1;

  std::printf("wrote %s, %s and %s\n", rgb.c_str(), indexed.c_str(), avi.c_str());
  return 0;
}
