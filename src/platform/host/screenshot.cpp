// Screenshots: claiming the next free korvane_NNNN.png and writing the view
// through libpng.
#include "platform/host/screenshot.h"

#include <fcntl.h>
#include <png.h>
#include <unistd.h>

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>

namespace {

constexpr int MAX_NUMBER = 99999;

// Writes the picture to an open file; false on any libpng or stdio failure.
bool write_png(std::FILE* f, const uint8_t* rgb, int width, int height) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (!png) return false;
  png_infop info = png_create_info_struct(png);
  if (!info || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, info ? &info : nullptr);
    return false;
  }
  png_init_io(png, f);
  png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
               PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  const size_t stride = static_cast<size_t>(width) * 3;
  for (int y = 0; y < height; ++y) png_write_row(png, rgb + static_cast<size_t>(y) * stride);
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return std::fflush(f) == 0 && !std::ferror(f);
}

}  // namespace

bool screenshot_save(const std::string& dir, const uint8_t* rgb, int width, int height, std::string* saved,
                     std::string* error) {
  if (!rgb || width <= 0 || height <= 0) {
    *error = "no picture";
    return false;
  }
  const std::string prefix = dir.empty() ? "" : dir + "/";
  for (int n = 1; n <= MAX_NUMBER; ++n) {
    char name[32];
    std::snprintf(name, sizeof name, "korvane_%04d.png", n);
    const std::string path = prefix + name;
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      *error = path + ": " + std::strerror(errno);
      return false;
    }
    std::FILE* f = fdopen(fd, "wb");
    if (!f) {
      *error = path + ": " + std::strerror(errno);
      close(fd);
      unlink(path.c_str());
      return false;
    }
    errno = 0;
    bool ok = write_png(f, rgb, width, height);
    int why = errno;
    if (std::fclose(f) != 0 && ok) {
      ok = false;
      why = errno;
    }
    if (!ok) {
      *error = path + ": " + (why ? std::strerror(why) : "write failed");
      unlink(path.c_str());
      return false;
    }
    if (saved) *saved = path;
    return true;
  }
  *error = "every name from korvane_0001.png to korvane_99999.png is taken";
  return false;
}
