// PNG reading through libpng's simplified API.
#include "support/png_read.h"

#include <png.h>

bool read_png(const std::string& path, Picture* pic) {
  png_image image = {};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return false;
  image.format = PNG_FORMAT_RGB;
  pic->width = static_cast<int>(image.width);
  pic->height = static_cast<int>(image.height);
  pic->rgb.resize(PNG_IMAGE_SIZE(image));
  return png_image_finish_read(&image, nullptr, pic->rgb.data(), 0, nullptr) != 0;
}
