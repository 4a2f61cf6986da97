// A small built-in bitmap font for text drawn over the monitor's view: 5x7
// glyphs of printable ASCII, scaled by whole factors, into RGB pictures.
#pragma once

#include <cstdint>
#include <string>

inline constexpr int HUD_GLYPH_WIDTH = 5;
inline constexpr int HUD_GLYPH_HEIGHT = 7;
inline constexpr int HUD_ADVANCE = 6;  // glyph plus one column of space

// Draws text with its top-left corner at (x, y), every glyph pixel a
// scale x scale block of the colour; what falls outside the picture is
// clipped. Bytes outside printable ASCII draw as '?'.
void hud_draw_text(uint8_t* rgb, int width, int height, int x, int y, int scale, const std::string& text,
                   const uint8_t colour[3]);

// The width in pixels of text drawn at scale.
int hud_text_width(const std::string& text, int scale);

// Darkens a rectangle to a quarter of its brightness, so that text over a
// busy picture stays legible; clipped to the picture.
void hud_shade_box(uint8_t* rgb, int width, int height, int x, int y, int w, int h);
