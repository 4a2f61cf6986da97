// The catalogue's records and tables: the 41 pictures in load order, the
// ColourTable from "coltab.dat" and the eight computed BlendTables.
#include "assets/catalogue.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "assets/archive.h"
#include "assets/jpeg.h"
#include "assets/progress.h"
#include "assets/tga.h"
#include "show/show.h"

ImageRecord img_junkn[3];
ImageRecord img_wavnoize;
ImageRecord img_myface[2];
ImageRecord img_kv0;
ImageRecord img_kv1;
ImageRecord img_kv2;
ImageRecord img_tvjunk[5];
ImageRecord img_mapper;
ImageRecord img_pic1;
ImageRecord img_pic2;
ImageRecord img_pic3;
ImageRecord img_pic4;
ImageRecord img_pic5;
ImageRecord img_pic6;
ImageRecord img_pic7;
ImageRecord img_ascii;
ImageRecord img_lines1;
ImageRecord img_lines2;
ImageRecord img_lines3;
ImageRecord img_lines4;
ImageRecord img_mixer;
ImageRecord img_circle;
ImageRecord img_circles;
ImageRecord img_int1;
ImageRecord img_int1b;
ImageRecord img_32lines;
ImageRecord img_to[4];
ImageRecord img_titles;
ImageRecord img_tessel;
ImageRecord img_alien;
ImageRecord img_fade;

uint8_t* colour_table = nullptr;
uint8_t* blend_tables[BLEND_TABLE_COUNT] = {};

namespace {

// Three pictures are read as flat tables by index rather than drawn through
// the clipping blitter, so they must hold every index the show reads.
constexpr uint32_t WAVE_IMAGE_PIXELS = 65536;   // img_mapper
constexpr uint32_t MASK_IMAGE_PIXELS = 511615;  // img_mixer

const CatalogueEntry catalogue_table[CATALOGUE_COUNT] = {
    {"junkn1.tga", &img_junkn[0], 0, 0, 0},
    {"junkn2.tga", &img_junkn[1], 0, 0, 0},
    {"junkn3.tga", &img_junkn[2], 0, 0, 0},
    {"wavnoize.tga", &img_wavnoize, 0, 0, 0},
    {"myface1.tga", &img_myface[0], 0, 0, 0},
    {"myface2.tga", &img_myface[1], 0, 0, 0},
    {"kv0.tga", &img_kv0, 0, 0, 0},
    {"kv1.tga", &img_kv1, 0, 0, 0},
    {"kv2.tga", &img_kv2, 0, 0, 0},
    {"tvjunk1.tga", &img_tvjunk[0], 0, 0, 0},
    {"tvjunk2.tga", &img_tvjunk[1], 0, 0, 0},
    {"tvjunk3.tga", &img_tvjunk[2], 0, 0, 0},
    {"tvjunk4.tga", &img_tvjunk[3], 0, 0, 0},
    {"tvjunk5.tga", &img_tvjunk[4], 0, 0, 0},
    {"mapper.jpg", &img_mapper, WAVE_IMAGE_PIXELS, 0, 0},
    {"pic1.tga", &img_pic1, 0, 0, 0},
    {"pic2.tga", &img_pic2, 0, 0, 0},
    {"pic3.tga", &img_pic3, 0, 0, 0},
    {"pic4.tga", &img_pic4, 0, 0, 0},
    {"pic5.tga", &img_pic5, 0, 0, 0},
    {"pic6.tga", &img_pic6, 0, 0, 0},
    {"pic7.tga", &img_pic7, 0, 0, 0},
    {"ascii.tga", &img_ascii, 0, 0, 0},
    {"lines1.tga", &img_lines1, 0, 0, 0},
    {"lines2.tga", &img_lines2, 0, 0, 0},
    {"lines3.tga", &img_lines3, 0, 0, 0},
    {"lines4.tga", &img_lines4, 0, 0, 0},
    {"mixer.jpg", &img_mixer, MASK_IMAGE_PIXELS, 0, 0},
    {"circle.tga", &img_circle, 0, 0, 0},
    {"circles.tga", &img_circles, 0, 0, 0},
    {"int1.tga", &img_int1, 0, 0, 0},
    {"int1_.tga", &img_int1b, 0, 0, 0},
    {"32lines.tga", &img_32lines, 0, 0, 0},
    {"to1.tga", &img_to[0], 0, 0, 0},
    {"to2.tga", &img_to[1], 0, 0, 0},
    {"to3.tga", &img_to[2], 0, 0, 0},
    {"to4.tga", &img_to[3], 0, 0, 0},
    {"titles.tga", &img_titles, 0, 0, 0},
    {"tessel.tga", &img_tessel, 0, 0, 0},
    {"alien.tga", &img_alien, 0, 0, 0},
    // The fade mask is indexed like a FrameBuffer, pixel for pixel.
    {"fade.tga", &img_fade, 0, FRAME_WIDTH, FRAME_HEIGHT},
};

bool ends_with(const char* name, const char* tail) {
  const size_t n = std::strlen(name), t = std::strlen(tail);
  return n >= t && std::strcmp(name + n - t, tail) == 0;
}

// image_load without its progress dot; the decoder is chosen by name alone.
void image_decode(char* name, ImageRecord* record) {
  archive_upper_case(name);
  const uint32_t offset = archive_entry_offset(name);
  if (ends_with(name, "TGA")) {
    if (tga_decode(ARCHIVE_PATH, offset, record, archive_entry_size(name)) == -1) fatal_error(FATAL_DATA);
  } else if (ends_with(name, "JPG")) {
    if (jpeg_decode(ARCHIVE_PATH, offset, record) == 0) fatal_error(FATAL_DATA);
  }
}

// Every catalogue picture is drawn or read one byte per pixel. A colour-
// mapped TGA is the only IMG_INDEXED source with palettes; a JPEG whose
// colour space the decoder does not name (CMYK) leaves a fresh record at
// kind 0 without them, and is 4 bytes per pixel.
bool picture_fits(const CatalogueEntry& entry, const ImageRecord& r) {
  const bool one_byte = r.kind == IMG_GREY || (r.kind == IMG_INDEXED && r.pal_dac != nullptr);
  const uint32_t pixels = static_cast<uint32_t>(r.width) * r.height;
  const bool exact = entry.width == 0 || (r.width == entry.width && r.height == entry.height);
  return one_byte && pixels >= entry.min_pixels && exact;
}

// table[a + 256 * b] = (wa * a) div 255 + (wb * b) div 255, each quotient
// truncated on its own.
void blend_fill(uint8_t* __restrict table, int k) {
  const int wa = 127 - 15 * k, wb = 128 + 15 * k;
  uint8_t part_a[256];
  for (int a = 0; a < 256; ++a) part_a[a] = static_cast<uint8_t>(wa * a / 255);
  for (int b = 0; b < 256; ++b) {
    const uint8_t part_b = static_cast<uint8_t>(wb * b / 255);
    uint8_t* __restrict row = table + 256 * b;
    for (int a = 0; a < 256; ++a) row[a] = static_cast<uint8_t>(part_a[a] + part_b);
  }
}

}  // namespace

const CatalogueEntry* catalogue_entries() { return catalogue_table; }

void load_tables() {
  char name[] = "coltab.dat";
  archive_upper_case(name);
  // Both readers of the table index all 65536 entries; a short member is
  // refused before it is loaded, so it costs no dot.
  if (archive_entry_size(name) < COLOUR_TABLE_BYTES) {
    std::printf("%s\n", name);
    fatal_error(FATAL_DATA);
  }
  archive_load_whole(name, &colour_table);
  for (int k = 0; k < BLEND_TABLE_COUNT; ++k) alloc_zeroed(&blend_tables[k], BLEND_TABLE_BYTES);
  for (int k = 0; k < BLEND_TABLE_COUNT; ++k) blend_fill(blend_tables[k], k);
}

void load_images() {
  for (const CatalogueEntry& entry : catalogue_table) {
    char name[ARCHIVE_NAME_BYTES] = {};
    std::strncpy(name, entry.member, ARCHIVE_MAX_NAME);
    image_decode(name, entry.record);
    if (!picture_fits(entry, *entry.record)) {
      std::printf("%s\n", name);
      fatal_error(FATAL_DATA);
    }
    progress_dot();
  }
}

void image_load(char* name, ImageRecord* record) {
  image_decode(name, record);
  progress_dot();
}

void catalogue_release() {
  const CatalogueEntry* entries = catalogue_entries();
  for (int i = 0; i < CATALOGUE_COUNT; ++i) image_free(entries[i].record);
  std::free(colour_table);
  colour_table = nullptr;
  for (uint8_t*& table : blend_tables) {
    std::free(table);
    table = nullptr;
  }
}
