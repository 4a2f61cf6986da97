// Screenshots: writing the view through libpng, claiming the next free
// korvane_NNNN.png for it, and F12's save of the monitor's view.
#include "platform/native/screenshot.h"

#include <png.h>
#include <unistd.h>

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>

#include "platform/base/files.h"
#include "platform/host/monitor.h"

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

bool screenshot_save(const char* dir, const uint8_t* rgb, int width, int height, std::string* saved,
                     std::string* error) {
  if (!rgb || width <= 0 || height <= 0) {
    *error = "no picture";
    return false;
  }
  if (dir && !*dir) {
    // Never the current folder instead: that is where the data is.
    *error = "the folder it was started in is gone";
    return false;
  }
  const std::string prefix = dir ? std::string(dir) + "/" : "";
  // The picture is written once, to a temporary file, then linked under the
  // first free name: link() never replaces a name, so an existing picture
  // (or a link planted under the name) is never written through or lost.
  OutFile out;
  std::string path = prefix + "korvane_NNNN.png";
  if (!out_file_open(out, path)) {
    *error = out.error;
    return false;
  }
  errno = 0;
  if (!write_png(out.file, rgb, width, height)) {
    const int why = errno;
    *error = path + ": " + (why ? std::strerror(why) : "write failed");
    out_file_discard(out);
    return false;
  }
  if (!out_file_close(out)) {
    *error = out.error;
    out_file_discard(out);
    return false;
  }
  for (int n = 1; n <= MAX_NUMBER; ++n) {
    char name[32];
    std::snprintf(name, sizeof name, "korvane_%04d.png", n);
    out.path = prefix + name;
    if (out_file_commit_new(out)) {
      if (saved) *saved = out.path;
      return true;
    }
    if (errno != EEXIST) {
      *error = out.error;
      return false;
    }
  }
  out_file_discard(out);
  *error = "every name from korvane_0001.png to korvane_99999.png is taken";
  return false;
}

bool monitor_save_view(std::string* saved) {
  const MonitorPicture view = monitor_picture();
  if (!view.rgb) {
    std::fprintf(stderr, "%s: no picture on the screen to save\n", program_invocation_short_name);
    return false;
  }
  std::string path, error;
  if (!screenshot_save(monitor_setup().screenshot_dir, view.rgb, view.width, view.height, &path, &error)) {
    std::fprintf(stderr, "%s: can't save the screen: %s\n", program_invocation_short_name, error.c_str());
    return false;
  }
  std::fprintf(stderr, "%s: saved the screen as %s (%dx%d)\n", program_invocation_short_name, path.c_str(),
               view.width, view.height);
  if (saved) *saved = path;
  return true;
}
