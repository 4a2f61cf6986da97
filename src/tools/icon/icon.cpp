// The icon: an area-weighted reduction of the face picture's head, inside a
// rounded square whose edge is anti-aliased through the alpha channel.
#include "tools/icon/icon.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "assets/archive.h"
#include "assets/tga.h"

namespace {

// The member and the square of it that holds the head (the picture is
// 400 x 400; the crop is scaled with it for other sizes).
const char FACE_MEMBER[] = "MYFACE1.TGA";
constexpr double CROP_X = 35.0 / 400, CROP_Y = 25.0 / 400, CROP_SIDE = 330.0 / 400;

constexpr double CORNER = 0.18;  // radius over the side
constexpr double RIM_LEVEL = 225;

double brightness(const ImageRecord& rec, int x, int y) {
  const size_t at = static_cast<size_t>(y) * rec.width + x;
  if (rec.kind != IMG_RGB) return rec.pixels[at];
  const uint8_t* p = rec.pixels + at * 3;
  return (p[0] + p[1] + p[2]) / 3.0;
}

// The mean brightness over the source rectangle [x0, x1) x [y0, y1), each
// source pixel weighted by how much of it the rectangle covers.
double area_mean(const ImageRecord& rec, double x0, double y0, double x1, double y1) {
  double sum = 0, weight = 0;
  for (int y = static_cast<int>(y0); y < static_cast<int>(std::ceil(y1)) && y < rec.height; ++y) {
    const double wy = std::min(y1, y + 1.0) - std::max(y0, static_cast<double>(y));
    for (int x = static_cast<int>(x0); x < static_cast<int>(std::ceil(x1)) && x < rec.width; ++x) {
      const double w = wy * (std::min(x1, x + 1.0) - std::max(x0, static_cast<double>(x)));
      sum += w * brightness(rec, x, y);
      weight += w;
    }
  }
  return weight > 0 ? sum / weight : 0;
}

// Signed distance from the pixel centre (px, py) to the edge of a rounded
// square of the given side and corner radius: negative inside.
double plate_distance(double px, double py, double side, double radius) {
  const double half = side / 2;
  const double qx = std::fabs(px - half) - (half - radius), qy = std::fabs(py - half) - (half - radius);
  const double outside = std::hypot(std::max(qx, 0.0), std::max(qy, 0.0));
  return outside + std::min(std::max(qx, qy), 0.0) - radius;
}

bool read_face(const char* path, ImageRecord* rec, std::string* error) {
  ArchiveDirectory dir{};
  const char* why = nullptr;
  if (!archive_read_directory(path, &dir, &why)) {
    *error = std::string(path) + ": " + (why ? why : "cannot read the archive");
    return false;
  }
  const int index = archive_find(dir, FACE_MEMBER);
  if (index < 0 || !archive_member_fits(dir, index)) {
    *error = std::string(path) + ": no whole " + FACE_MEMBER;
    return false;
  }
  if (tga_decode(path, static_cast<uint32_t>(archive_offset_of(dir, index)), rec, dir.sizes[index]) != 0) {
    *error = std::string(path) + ": cannot decode " + FACE_MEMBER;
    return false;
  }
  return true;
}

}  // namespace

bool icon_render(const char* path, int size, std::vector<uint8_t>* grey_alpha, std::string* error) {
  if (size < ICON_MIN_SIZE || size > ICON_MAX_SIZE) {
    *error = "icon sizes run from " + std::to_string(ICON_MIN_SIZE) + " to " + std::to_string(ICON_MAX_SIZE);
    return false;
  }
  ImageRecord face{};
  if (!read_face(path, &face, error)) return false;
  const double scale = std::min(face.width, face.height);
  const double left = CROP_X * scale, top = CROP_Y * scale, step = CROP_SIDE * scale / size;
  // The rim is a pixel wide on the small sizes and grows gently with the big ones.
  const double rim = std::max(1.0, size / 40.0);
  grey_alpha->assign(static_cast<size_t>(size) * size * 2, 0);
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      double v =
          area_mean(face, left + x * step, top + y * step, left + (x + 1) * step, top + (y + 1) * step);
      const double d = plate_distance(x + 0.5, y + 0.5, size, CORNER * size);
      const double on_rim = std::clamp(d + rim + 0.5, 0.0, 1.0);
      v += (RIM_LEVEL - v) * on_rim;
      const double alpha = std::clamp(0.5 - d, 0.0, 1.0);
      uint8_t* out = grey_alpha->data() + (static_cast<size_t>(y) * size + x) * 2;
      out[0] = static_cast<uint8_t>(std::lround(std::clamp(v, 0.0, 255.0)));
      out[1] = static_cast<uint8_t>(std::lround(alpha * 255));
    }
  }
  image_free(&face);
  return true;
}
