// PNG frames through libpng's in-memory writer, each stored through a
// OutFile so that a frame on disk is always a whole one.
#include "tools/render_png.h"

#include <png.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/base/files.h"

bool render_png_open(RenderPngs& pngs, const std::string& dir) {
  pngs = RenderPngs{};
  pngs.dir = dir.empty() ? "." : dir;
  while (pngs.dir.size() > 1 && pngs.dir.back() == '/') pngs.dir.pop_back();
  struct stat st;
  if (stat(pngs.dir.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) return true;
    pngs.error = "can't write frames into " + pngs.dir + ": " + std::strerror(ENOTDIR);
    return false;
  }
  if (mkdir(pngs.dir.c_str(), 0777) != 0) {
    pngs.error = "can't create " + pngs.dir + ": " + std::strerror(errno);
    return false;
  }
  pngs.created = true;
  out_file_track_folder(pngs.dir);
  return true;
}

std::string render_png_name(const RenderPngs& pngs, int64_t n) {
  char name[32];
  std::snprintf(name, sizeof name, "frame_%06lld.png", static_cast<long long>(n));
  return pngs.dir + "/" + name;
}

bool render_png_is_frame_name(const std::string& name) {
  const std::string head = "frame_", tail = ".png";
  if (name.size() < head.size() + 6 + tail.size() || name.compare(0, head.size(), head) != 0 ||
      name.compare(name.size() - tail.size(), tail.size(), tail) != 0)
    return false;
  for (size_t i = head.size(); i < name.size() - tail.size(); ++i)
    if (name[i] < '0' || name[i] > '9') return false;
  return true;
}

namespace {

// One pass of libpng's in-memory writer; size is the room given, and comes
// back as what was written or, when the room was short, what is needed.
bool encode(const uint8_t* rgb, int32_t width, int32_t height, std::vector<uint8_t>& bytes,
            png_alloc_size_t& size, std::string& message) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(width);
  image.height = static_cast<png_uint_32>(height);
  image.format = PNG_FORMAT_RGB;
  // Thousands of frames: speed matters more than the last few percent of size.
  image.flags = PNG_IMAGE_FLAG_FAST;
  size = bytes.size();
  const bool ok = png_image_write_to_memory(&image, bytes.data(), &size, 0, rgb, width * 3, nullptr) != 0;
  message = image.message;
  png_image_free(&image);
  return ok;
}

}  // namespace

bool render_png_frame(RenderPngs& pngs, const uint8_t* rgb, int32_t width, int32_t height) {
  if (!pngs.error.empty()) return false;
  const std::string name = render_png_name(pngs, pngs.count);
  // Room for the frame stored uncompressed, so that one pass nearly always
  // does; when it does not, libpng says how much it needs.
  std::vector<uint8_t> bytes(static_cast<size_t>(height) * (static_cast<size_t>(width) * 3 + 1) + 65536);
  png_alloc_size_t size = 0;
  std::string message;
  bool ok = encode(rgb, width, height, bytes, size, message);
  if (!ok && size > bytes.size()) {
    bytes.resize(size);
    ok = encode(rgb, width, height, bytes, size, message);
  }
  if (!ok) {
    pngs.error = "can't encode " + name + ": " + message;
    return false;
  }
  OutFile file;
  if (!out_file_open(file, name) || !out_file_write(file, bytes.data(), size) || !out_file_commit(file)) {
    pngs.error = file.error;
    out_file_discard(file);
    return false;
  }
  ++pngs.count;
  return true;
}

void render_png_finish(RenderPngs& pngs) {
  if (pngs.created) out_file_keep_folder(pngs.dir);
  pngs.created = false;
}

void render_png_discard(RenderPngs& pngs) {
  for (int64_t n = 0; n < pngs.count; ++n) unlink(render_png_name(pngs, n).c_str());
  pngs.count = 0;
  if (pngs.created) {
    rmdir(pngs.dir.c_str());
    out_file_keep_folder(pngs.dir);  // nothing left to track
  }
  pngs.created = false;
}
