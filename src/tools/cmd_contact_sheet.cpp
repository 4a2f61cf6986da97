// kvtool contact-sheet ARCHIVE OUT.png: every catalogue picture of an
// archive on one sheet, scaled into a cell and labelled with its member name
// and size, for looking over a data set at a glance.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "assets/archive.h"
#include "assets/catalogue.h"
#include "assets/jpeg.h"
#include "assets/tga.h"
#include "content/font.h"
#include "content/raster.h"
#include "tools/cli/commands.h"
#include "tools/png.h"

namespace {

constexpr int kColumns = 7;
constexpr int kCellW = 200;
constexpr int kCellH = 150;
constexpr int kLabelH = 16;
constexpr int kGap = 6;
constexpr float kBackground = 48.0f;

// Decodes one member; false (with a message) when it is missing or broken.
bool decode_member(const char* path, const ArchiveDirectory& dir, const char* member, ImageRecord* rec) {
  char name[ARCHIVE_NAME_BYTES] = {};
  std::strncpy(name, member, ARCHIVE_MAX_NAME);
  archive_upper_case(name);
  int index = archive_find(dir, name);
  if (index < 0 || !archive_member_fits(dir, index)) {
    std::fprintf(stderr, "kvtool contact-sheet: %s: member %s is missing or runs past the end\n", path, name);
    return false;
  }
  uint32_t offset = static_cast<uint32_t>(archive_offset_of(dir, index));
  size_t len = std::strlen(name);
  bool ok = false;
  if (len >= 3 && std::strcmp(name + len - 3, "JPG") == 0)
    ok = jpeg_decode(path, offset, rec) == 1;
  else
    ok = tga_decode(path, offset, rec, dir.sizes[index]) == 0;
  if (!ok) std::fprintf(stderr, "kvtool contact-sheet: %s: cannot decode %s\n", path, name);
  return ok;
}

// Box-filters the picture's grey (or, for colour, its mean of the three
// channels) into a w x h area of the sheet at (x0, y0).
void place(Plane& sheet, const ImageRecord& rec, int x0, int y0, int w, int h) {
  int bpp = rec.kind == IMG_RGB ? 3 : 1;
  for (int y = 0; y < h; ++y) {
    int sy0 = y * rec.height / h, sy1 = std::max(sy0 + 1, (y + 1) * rec.height / h);
    for (int x = 0; x < w; ++x) {
      int sx0 = x * rec.width / w, sx1 = std::max(sx0 + 1, (x + 1) * rec.width / w);
      float sum = 0.0f;
      int n = 0;
      for (int sy = sy0; sy < sy1; ++sy)
        for (int sx = sx0; sx < sx1; ++sx)
          for (int c = 0; c < bpp; ++c, ++n)
            sum += rec.pixels[(static_cast<size_t>(sy) * rec.width + sx) * bpp + c];
      plane_at(sheet, x0 + x, y0 + y) = sum / n;
    }
  }
}

}  // namespace

int cmd_contact_sheet(const ToolArgs& args) {
  const char* path = args.positional[0];
  ArchiveDirectory dir{};
  const char* why = nullptr;
  if (!archive_read_directory(path, &dir, &why)) {
    std::fprintf(stderr, "kvtool contact-sheet: %s: %s\n", path, why ? why : "cannot read the archive");
    return 1;
  }
  FontSet fonts;
  std::string error;
  if (!fonts_open(FONT_DEFAULT_DIR, &fonts, &error)) {
    std::fprintf(stderr, "kvtool contact-sheet: %s\n", error.c_str());
    return 1;
  }
  const int rows = (CATALOGUE_COUNT + kColumns - 1) / kColumns;
  const int pitch_x = kCellW + kGap, pitch_y = kCellH + kLabelH + kGap;
  Plane sheet = plane_make(kGap + kColumns * pitch_x, kGap + rows * pitch_y, kBackground);
  Plane labels = plane_make(sheet.w, sheet.h);
  int status = 0;
  const CatalogueEntry* entries = catalogue_entries();
  for (int i = 0; i < CATALOGUE_COUNT && status == 0; ++i) {
    ImageRecord rec{};
    if (!decode_member(path, dir, entries[i].member, &rec)) {
      status = 1;
      break;
    }
    int cx = kGap + (i % kColumns) * pitch_x, cy = kGap + (i / kColumns) * pitch_y;
    // Fit inside the cell, never enlarging past twice the size.
    float scale =
        std::min({static_cast<float>(kCellW) / rec.width, static_cast<float>(kCellH) / rec.height, 2.0f});
    int w = std::max(1, static_cast<int>(rec.width * scale)),
        h = std::max(1, static_cast<int>(rec.height * scale));
    place(sheet, rec, cx + (kCellW - w) / 2, cy + (kCellH - h) / 2, w, h);
    char label[64];
    std::snprintf(label, sizeof label, "%s  %dx%d", entries[i].member, rec.width, rec.height);
    text_draw(labels, fonts, FONT_MONO, 11, cx + 2, cy + kCellH + 12, label);
    image_free(&rec);
  }
  fonts_close(&fonts);
  if (status != 0) return status;
  for (size_t i = 0; i < sheet.v.size(); ++i) sheet.v[i] = mixf(sheet.v[i], 235.0f, labels.v[i]);
  std::vector<uint8_t> bytes = plane_to_bytes(sheet);
  if (!png_write(args.positional[1], sheet.w, sheet.h, 1, bytes.data())) return 1;
  return 0;
}
