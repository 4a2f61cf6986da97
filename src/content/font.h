// Text for the default pictures: DejaVu faces rendered through FreeType into
// coverage planes (0..1), for the logos, captions, credits and text texture.
#pragma once

#include <string>

#include "content/raster.h"

enum FontId { FONT_SANS_BOLD, FONT_MONO, FONT_MONO_BOLD, FONT_SERIF_BOLD, FONT_COUNT };

// Where Debian's fonts-dejavu-core puts its files.
inline constexpr const char* FONT_DEFAULT_DIR = "/usr/share/fonts/truetype/dejavu";

struct FontSet {
  void* library = nullptr;
  void* faces[FONT_COUNT] = {};
};

// Opens the four faces from dir. On failure *error names the missing or
// unreadable file and the package that provides it.
bool fonts_open(const std::string& dir, FontSet* fonts, std::string* error);
void fonts_close(FontSet* fonts);

// Draws text with its baseline at y and its pen starting at x, combining the
// glyphs' coverage into dst by maximum. mono renders one-bit glyphs, the look
// of a bitmap font. tracking adds pixels between letters. Returns the pen's
// final x.
int text_draw(Plane& dst, const FontSet& fonts, FontId font, int size, int x, int y, const std::string& text,
              bool mono = false, int tracking = 0);
// The advance width text_draw would cover.
int text_width(const FontSet& fonts, FontId font, int size, const std::string& text, int tracking = 0);
// The face's ascender and descender (positive below the baseline) at size.
void text_metrics(const FontSet& fonts, FontId font, int size, int* ascender, int* descender);
// The rows the ink of text actually covers, relative to the baseline (top is
// negative when above it).
void text_ink_rows(const FontSet& fonts, FontId font, int size, const std::string& text, int* top,
                   int* bottom);
