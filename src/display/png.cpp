// PNG writer over libpng's simplified API.
#include "display/png.h"

#include <png.h>

#include <cstdio>
#include <cstring>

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
  if (!png_image_write_to_file(&image, path, 0, pixels, width * channels, nullptr)) {
    std::fprintf(stderr, "can't write %s: %s\n", path, image.message);
    std::remove(path);
    return false;
  }
  return true;
}
