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
  image.format = channels == 1 ? PNG_FORMAT_GRAY : PNG_FORMAT_RGB;
  if (!png_image_write_to_file(&image, path, 0, pixels, width * channels, nullptr)) {
    std::fprintf(stderr, "can't write %s: %s\n", path, image.message);
    std::remove(path);
    return false;
  }
  return true;
}
