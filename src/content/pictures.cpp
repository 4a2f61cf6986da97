// The catalogue of default pictures: which generator makes each member, at
// what size and in which file format, in the show's load order.
#include <cctype>

#include "assets/encode.h"
#include "content/content.h"
#include "content/generators.h"

namespace {

struct PictureSpec {
  const char* member;
  int width;
  int height;
  PictureFormat format;
  PictureGenerator make;
  int variant;
};

// Sizes cover every rectangle the effects read. The sprites and captions
// are colour-mapped TGAs, as a paint program would have saved them; the
// rest are grey TGAs, and the two tables the show reads as numbers or masks
// from JPEG are greyscale JPEGs.
constexpr PictureSpec kPictures[CONTENT_PICTURE_COUNT] = {
    {"junkn1.tga", 640, 250, PICTURE_TGA_GREY, gen_junk_strip, 0},
    {"junkn2.tga", 640, 250, PICTURE_TGA_GREY, gen_junk_strip, 1},
    {"junkn3.tga", 640, 250, PICTURE_TGA_GREY, gen_junk_strip, 2},
    {"wavnoize.tga", 640, 500, PICTURE_TGA_GREY, gen_wavnoize, 0},
    {"myface1.tga", 400, 400, PICTURE_TGA_GREY, gen_face, 0},
    {"myface2.tga", 400, 400, PICTURE_TGA_GREY, gen_face, 1},
    {"kv0.tga", 200, 96, PICTURE_TGA_INDEXED, gen_logo_outline, 0},
    {"kv1.tga", 220, 120, PICTURE_TGA_INDEXED, gen_logo_bevel, 0},
    {"kv2.tga", 190, 96, PICTURE_TGA_INDEXED, gen_logo_chisel, 0},
    {"tvjunk1.tga", 400, 400, PICTURE_TGA_GREY, gen_tv_static, 0},
    {"tvjunk2.tga", 400, 400, PICTURE_TGA_GREY, gen_tv_static, 1},
    {"tvjunk3.tga", 400, 400, PICTURE_TGA_GREY, gen_tv_static, 2},
    {"tvjunk4.tga", 400, 400, PICTURE_TGA_GREY, gen_tv_static, 3},
    {"tvjunk5.tga", 400, 400, PICTURE_TGA_GREY, gen_tv_static, 4},
    {"mapper.jpg", 256, 256, PICTURE_JPEG, gen_wave_table, 0},
    {"pic1.tga", 640, 400, PICTURE_TGA_GREY, gen_landscape, 0},
    {"pic2.tga", 640, 400, PICTURE_TGA_GREY, gen_plasma, 0},
    {"pic3.tga", 640, 400, PICTURE_TGA_GREY, gen_tunnel, 0},
    {"pic4.tga", 640, 400, PICTURE_TGA_GREY, gen_hall, 0},
    {"pic5.tga", 640, 400, PICTURE_TGA_GREY, gen_starfield, 0},
    {"pic6.tga", 640, 400, PICTURE_TGA_GREY, gen_heightmap, 0},
    {"pic7.tga", 640, 400, PICTURE_TGA_GREY, gen_fractal, 0},
    {"ascii.tga", 640, 560, PICTURE_TGA_GREY, gen_text_page, 0},
    {"lines1.tga", 64, 400, PICTURE_TGA_GREY, gen_lines_strip, 0},
    {"lines2.tga", 740, 410, PICTURE_TGA_GREY, gen_lines_horizontal, 0},
    {"lines3.tga", 450, 410, PICTURE_TGA_GREY, gen_lines_diagonal, 0},
    {"lines4.tga", 400, 130, PICTURE_TGA_GREY, gen_lines_shade, 0},
    {"mixer.jpg", 640, 800, PICTURE_JPEG, gen_mix_mask, 0},
    {"circle.tga", 110, 120, PICTURE_TGA_GREY, gen_spot, 0},
    {"circles.tga", 1300, 450, PICTURE_TGA_GREY, gen_rings, 0},
    {"int1.tga", 256, 256, PICTURE_TGA_GREY, gen_figure, 0},
    {"int1_.tga", 256, 256, PICTURE_TGA_GREY, gen_figure, 1},
    {"32lines.tga", 256, 264, PICTURE_TGA_GREY, gen_scan_lines, 0},
    {"to1.tga", 300, 60, PICTURE_TGA_INDEXED, gen_caption, 0},
    {"to2.tga", 300, 60, PICTURE_TGA_INDEXED, gen_caption, 1},
    {"to3.tga", 300, 60, PICTURE_TGA_INDEXED, gen_caption, 2},
    {"to4.tga", 300, 60, PICTURE_TGA_INDEXED, gen_caption, 3},
    {"titles.tga", 318, 24, PICTURE_TGA_INDEXED, gen_credits, 0},
    {"tessel.tga", 56, 30, PICTURE_TGA_INDEXED, gen_group_tag, 0},
    {"alien.tga", 64, 64, PICTURE_TGA_INDEXED, gen_alien, 0},
    {"fade.tga", 640, 400, PICTURE_TGA_GREY, gen_fade_mask, 0},
};

std::vector<uint8_t> encode_picture(const ContentPicture& p) {
  switch (p.format) {
    case PICTURE_TGA_GREY:
      return tga_encode_grey(p.width, p.height, p.pixels.data());
    case PICTURE_TGA_INDEXED:
      return tga_encode_indexed_grey(p.width, p.height, p.pixels.data());
    case PICTURE_JPEG:
      return jpeg_encode_grey(p.width, p.height, p.pixels.data(), CONTENT_JPEG_QUALITY);
  }
  return {};
}

std::string upper(const char* name) {
  std::string s = name;
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

}  // namespace

bool content_pictures(const std::string& font_dir, std::vector<ContentPicture>* pictures,
                      std::string* error) {
  FontSet fonts;
  if (!fonts_open(font_dir, &fonts, error)) return false;
  pictures->clear();
  pictures->reserve(CONTENT_PICTURE_COUNT);
  for (const PictureSpec& spec : kPictures) {
    Plane plane = plane_make(spec.width, spec.height);
    spec.make(fonts, spec.variant, plane);
    pictures->push_back({spec.member, spec.width, spec.height, spec.format, plane_to_bytes(plane)});
  }
  fonts_close(&fonts);
  return true;
}

std::vector<uint8_t> content_colour_table() {
  std::vector<uint8_t> table(65536);
  content_fill_colour_table(table.data());
  return table;
}

bool content_archive_members(const std::string& font_dir, std::vector<ArchiveMember>* members,
                             std::string* error) {
  std::vector<ContentPicture> pictures;
  if (!content_pictures(font_dir, &pictures, error)) return false;
  members->clear();
  members->push_back({"COLTAB.DAT", content_colour_table()});
  for (const ContentPicture& p : pictures) {
    std::vector<uint8_t> bytes = encode_picture(p);
    if (bytes.empty()) {
      *error = std::string("cannot encode ") + p.member;
      return false;
    }
    members->push_back({upper(p.member), std::move(bytes)});
  }
  return true;
}
