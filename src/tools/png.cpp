// PNG writer over libpng's simplified API.
#include "tools/png.h"

#include <png.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/base/files.h"

bool png_write(const char* path, int width, int height, int channels, const uint8_t* pixels) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(width);
  image.height = static_cast<png_uint_32>(height);
  static const png_uint_32 FORMATS[] = {PNG_FORMAT_GRAY, PNG_FORMAT_GA, PNG_FORMAT_RGB, PNG_FORMAT_RGBA};
  if (channels < 1 || channels > 4) {
    std::fprintf(stderr, "can't write %s: %d channels\n", path, channels);
    return false;
  }
  image.format = FORMATS[channels - 1];
  // Written beside and renamed into place: a failure leaves whatever was
  // at path (a device, an older picture) as it was.
  OutFile out;
  if (!out_file_open(out, path)) {
    std::fprintf(stderr, "%s\n", out.error.c_str());
    return false;
  }
  errno = 0;
  if (!png_image_write_to_stdio(&image, out.file, 0, pixels, width * channels, nullptr)) {
    // libpng says only "Write Error" when the disk is full; the system says why.
    std::fprintf(stderr, "can't write %s: %s\n", path, errno ? std::strerror(errno) : image.message);
    out_file_discard(out);
    return false;
  }
  if (!out_file_commit(out)) {
    std::fprintf(stderr, "%s\n", out.error.c_str());
    return false;
  }
  return true;
}
