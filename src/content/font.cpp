// Text for the default pictures through FreeType. The faces are opened once
// per generation and closed with it; no font state outlives a run.
#include "content/font.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>

static const char* const kFontFiles[FONT_COUNT] = {
    "DejaVuSans-Bold.ttf",
    "DejaVuSansMono.ttf",
    "DejaVuSansMono-Bold.ttf",
    "DejaVuSerif-Bold.ttf",
};

bool fonts_open(const std::string& dir, FontSet* fonts, std::string* error) {
  FT_Library lib = nullptr;
  if (FT_Init_FreeType(&lib) != 0) {
    *error = "cannot initialise FreeType";
    return false;
  }
  fonts->library = lib;
  for (int i = 0; i < FONT_COUNT; ++i) {
    std::string path = dir + "/" + kFontFiles[i];
    FT_Face face = nullptr;
    if (FT_New_Face(lib, path.c_str(), 0, &face) != 0) {
      *error = "cannot read the font " + path + " (install the Debian package fonts-dejavu-core)";
      fonts_close(fonts);
      return false;
    }
    fonts->faces[i] = face;
  }
  return true;
}

void fonts_close(FontSet* fonts) {
  for (void*& f : fonts->faces) {
    if (f) FT_Done_Face(static_cast<FT_Face>(f));
    f = nullptr;
  }
  if (fonts->library) FT_Done_FreeType(static_cast<FT_Library>(fonts->library));
  fonts->library = nullptr;
}

static FT_Face face_at(const FontSet& fonts, FontId font, int size) {
  FT_Face face = static_cast<FT_Face>(fonts.faces[font]);
  FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(size));
  return face;
}

static bool load_glyph(FT_Face face, char c, bool mono) {
  FT_Int32 flags =
      FT_LOAD_RENDER | (mono ? (FT_LOAD_TARGET_MONO | FT_LOAD_MONOCHROME) : FT_LOAD_TARGET_NORMAL);
  return FT_Load_Char(face, static_cast<unsigned char>(c), flags) == 0;
}

int text_draw(Plane& dst, const FontSet& fonts, FontId font, int size, int x, int y, const std::string& text,
              bool mono, int tracking) {
  FT_Face face = face_at(fonts, font, size);
  int pen = x;
  for (char c : text) {
    if (!load_glyph(face, c, mono)) continue;
    FT_GlyphSlot g = face->glyph;
    const FT_Bitmap& bm = g->bitmap;
    int left = pen + g->bitmap_left;
    int top = y - g->bitmap_top;
    for (unsigned row = 0; row < bm.rows; ++row) {
      int dy = top + static_cast<int>(row);
      if (dy < 0 || dy >= dst.h) continue;
      const unsigned char* src = bm.buffer + static_cast<long>(row) * bm.pitch;
      for (unsigned col = 0; col < bm.width; ++col) {
        int dx = left + static_cast<int>(col);
        if (dx < 0 || dx >= dst.w) continue;
        float cover;
        if (bm.pixel_mode == FT_PIXEL_MODE_MONO)
          cover = ((src[col >> 3] >> (7 - (col & 7))) & 1) ? 1.0f : 0.0f;
        else
          cover = src[col] / 255.0f;
        float& d = plane_at(dst, dx, dy);
        d = std::max(d, cover);
      }
    }
    pen += static_cast<int>(g->advance.x >> 6) + tracking;
  }
  return pen;
}

int text_width(const FontSet& fonts, FontId font, int size, const std::string& text, int tracking) {
  FT_Face face = face_at(fonts, font, size);
  int pen = 0;
  for (char c : text) {
    if (FT_Load_Char(face, static_cast<unsigned char>(c), FT_LOAD_DEFAULT) != 0) continue;
    pen += static_cast<int>(face->glyph->advance.x >> 6) + tracking;
  }
  return pen - (text.empty() ? 0 : tracking);
}

void text_metrics(const FontSet& fonts, FontId font, int size, int* ascender, int* descender) {
  FT_Face face = face_at(fonts, font, size);
  *ascender = static_cast<int>(face->size->metrics.ascender >> 6);
  *descender = static_cast<int>(-(face->size->metrics.descender >> 6));
}

void text_ink_rows(const FontSet& fonts, FontId font, int size, const std::string& text, int* top,
                   int* bottom) {
  FT_Face face = face_at(fonts, font, size);
  int t = 0, b = 0;
  bool any = false;
  for (char c : text) {
    if (!load_glyph(face, c, false)) continue;
    const FT_GlyphSlot g = face->glyph;
    if (g->bitmap.rows == 0) continue;
    int gt = -g->bitmap_top;
    int gb = gt + static_cast<int>(g->bitmap.rows);
    t = any ? std::min(t, gt) : gt;
    b = any ? std::max(b, gb) : gb;
    any = true;
  }
  *top = t;
  *bottom = b;
}
