// The lettering: the three title logos (kv0 outline, kv1 bevelled, kv2
// chiselled), the four caption frames (to1..4), the credits line (titles),
// the group tag (tessel) and the text texture (ascii).
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "content/generators.h"
#include "content/rng.h"

static constexpr const char* kTitle = "korvane";

// The largest size up to max_size at which text fits in max_width pixels.
static int fit_size(const FontSet& fonts, FontId font, int max_size, int max_width, const std::string& text,
                    int tracking = 0) {
  int size = max_size;
  while (size > 6 && text_width(fonts, font, size, text, tracking) > max_width) --size;
  return size;
}

// Coverage of text centred horizontally in a w x h plane with its ink
// centred vertically around centre_y.
static Plane centred_text(const FontSet& fonts, FontId font, int size, int w, int h, float centre_y,
                          const std::string& text, int tracking = 0) {
  Plane m = plane_make(w, h);
  int top, bottom;
  text_ink_rows(fonts, font, size, text, &top, &bottom);
  int width = text_width(fonts, font, size, text, tracking);
  int baseline = static_cast<int>(std::lround(centre_y - (top + bottom) / 2.0f));
  text_draw(m, fonts, font, size, (w - width) / 2, baseline, text, false, tracking);
  return m;
}

// Light from the upper left over a height field: 0.5 is flat.
static float emboss(const Plane& hgt, int x, int y, float gain) {
  float dx = plane_get_clamped(hgt, x + 1, y) - plane_get_clamped(hgt, x - 1, y);
  float dy = plane_get_clamped(hgt, x, y + 1) - plane_get_clamped(hgt, x, y - 1);
  return clampf(0.5f - gain * (dx + dy), 0.0f, 1.0f);
}

// kv0: hollow letters: a bright double outline round a dark hatched fill,
// with rule lines above and below.
void gen_logo_outline(const FontSet& fonts, int, Plane& out) {
  int size = fit_size(fonts, FONT_SANS_BOLD, 60, out.w - 14, kTitle, 1);
  Plane m = centred_text(fonts, FONT_SANS_BOLD, size, out.w, out.h, out.h * 0.42f, kTitle, 1);
  Plane sub = centred_text(fonts, FONT_MONO_BOLD, 11, out.w, out.h, out.h * 0.76f, "a tessel production", 1);
  Plane outer = plane_dilate(m, 3);
  Plane inner = plane_erode(m, 1);
  for (int y = 0; y < out.h; ++y)
    for (int x = 0; x < out.w; ++x) {
      float o = plane_get(outer, x, y), c = plane_get(m, x, y), i = plane_get(inner, x, y);
      float ring_out = clampf(o - c, 0.0f, 1.0f);        // the outer halo edge
      float ring_in = clampf(c - i, 0.0f, 1.0f);         // the letter's own edge
      float hatch = ((x + y) % 4 == 0) ? 0.35f : 0.08f;  // dark diagonal hatch inside
      float v = 230.0f * ring_in + 120.0f * ring_out * (0.6f + 0.4f * (y % 2)) + 255.0f * i * hatch;
      plane_at(out, x, y) = std::max(v, 190.0f * plane_get(sub, x, y));
    }
  for (int x = 4; x < out.w - 4; ++x) {
    float fade = std::sin(3.14159f * (x - 4) / (out.w - 8));
    for (int y : {6, 9, out.h - 10, out.h - 7})
      plane_at(out, x, y) = std::max(plane_at(out, x, y), 200.0f * fade);
  }
}

// kv1: solid letters with a rounded bevel, a metallic vertical sheen, a black
// keyline and a drop shadow.
void gen_logo_bevel(const FontSet& fonts, int, Plane& out) {
  int size = fit_size(fonts, FONT_SANS_BOLD, 64, out.w - 16, kTitle, 2);
  Plane m = centred_text(fonts, FONT_SANS_BOLD, size, out.w, out.h, out.h * 0.36f, kTitle, 2);
  int top, bottom;
  text_ink_rows(fonts, FONT_SANS_BOLD, size, kTitle, &top, &bottom);
  const int floor_y = static_cast<int>(out.h * 0.36f) + (bottom - top) / 2 + 3;
  Plane hgt = m;
  plane_blur(hgt, 2, 2);
  Plane key = plane_dilate(m, 2);
  for (int y = 0; y < out.h; ++y)
    for (int x = 0; x < out.w; ++x) {
      float c = plane_get(m, x, y);
      float sheen = 0.55f + 0.45f * std::cos((y - out.h * 0.3f) / out.h * 7.0f);
      float light = emboss(hgt, x, y, 3.0f);
      float face = 40.0f + 150.0f * sheen + 140.0f * (light - 0.5f);
      float back = 0.0f;
      if (y > floor_y) {
        // The word mirrored in a dark floor, fading with distance, rippled.
        int my = 2 * floor_y - y;
        int mx = x + static_cast<int>(std::lround(1.5f * std::sin(y * 1.3f)));
        float fadev = 1.0f - (y - floor_y) / static_cast<float>(out.h - floor_y);
        back = plane_get_clamped(m, mx, my) * 110.0f * fadev * fadev * ((y & 1) ? 0.7f : 1.0f);
      }
      float v = mixf(back, face, c);
      // Keyline: the dilated shape outside the letter stays black.
      if (plane_get(key, x, y) > 0.5f && c < 0.5f) v = 0.0f;
      plane_at(out, x, y) = v;
    }
  // The floor line with a lens-flare glint on it.
  for (int x = 0; x < out.w; ++x) {
    float e = std::exp(-std::fabs(x - out.w * 0.62f) / 50.0f);
    plane_at(out, x, floor_y) += 40.0f + 160.0f * e;
  }
  add_glow(out, out.w * 0.62f, floor_y + 0.5f, 9.0f, 180.0f);
}

// kv2: capitals cut into stone: facets lit by their direction, set in a
// bevelled plate with a rough surface.
void gen_logo_chisel(const FontSet& fonts, int, Plane& out) {
  int size = fit_size(fonts, FONT_SANS_BOLD, 60, out.w - 20, "KORVANE", 1);
  Plane m = centred_text(fonts, FONT_SANS_BOLD, size, out.w, out.h, out.h * 0.42f, "KORVANE", 1);
  Plane year = centred_text(fonts, FONT_SERIF_BOLD, 15, out.w, out.h, out.h * 0.78f, "- MCMXCV -", 3);
  for (size_t i = 0; i < m.v.size(); ++i) m.v[i] = std::max(m.v[i], year.v[i]);
  Plane dist = plane_inner_distance(m, 5);
  for (int y = 0; y < out.h; ++y)
    for (int x = 0; x < out.w; ++x) {
      // The plate: a flat field with a 4-pixel bevel at its border.
      int edge = std::min(std::min(x, out.w - 1 - x), std::min(y, out.h - 1 - y));
      float rough = 0.5f + 0.5f * fbm2(x / 9.0f, y / 9.0f, 3, 201);
      float plate = 70.0f + 40.0f * rough;
      if (edge < 4)
        plate = (x < out.w - 1 - edge && y < out.h - 1 - edge && (x == edge || y == edge))
                    ? 200.0f
                    : ((x < 4 || y < 4) ? 170.0f : 30.0f);
      float d = plane_get(dist, x, y);
      float v = plate;
      if (d > 0.0f) {
        // V-cut: the facet faces the way the distance field falls.
        float lx = plane_get_clamped(dist, x + 1, y) - plane_get_clamped(dist, x - 1, y);
        float ly = plane_get_clamped(dist, x, y + 1) - plane_get_clamped(dist, x, y - 1);
        float light = clampf(0.5f + 0.45f * (lx + ly), 0.0f, 1.0f);
        v = 20.0f + 235.0f * light * light;
      }
      plane_at(out, x, y) = v;
    }
}

// to1..to4: a caption whose letters bob in a wave that travels along the
// line while a glint sweeps across, framed by two scan-lined rules.
void gen_caption(const FontSet& fonts, int frame, Plane& out) {
  const std::string text = "TESSEL PRESENTS";
  const int size = fit_size(fonts, FONT_SANS_BOLD, 30, out.w - 16, text, 2);
  int width = text_width(fonts, FONT_SANS_BOLD, size, text, 2);
  int top, bottom;
  text_ink_rows(fonts, FONT_SANS_BOLD, size, text, &top, &bottom);
  int pen = (out.w - width) / 2;
  int base = out.h / 2 - (top + bottom) / 2;
  Plane m = plane_make(out.w, out.h);
  for (size_t i = 0; i < text.size(); ++i) {
    int bob = static_cast<int>(std::lround(3.0f * std::sin((i - frame * 2.0f) * 0.8f)));
    std::string one(1, text[i]);
    text_draw(m, fonts, FONT_SANS_BOLD, size, pen, base + bob, one);
    pen += text_width(fonts, FONT_SANS_BOLD, size, one) + 2;
  }
  float glint = out.w * (0.1f + 0.27f * frame);
  for (int y = 0; y < out.h; ++y)
    for (int x = 0; x < out.w; ++x) {
      float c = plane_get(m, x, y);
      float grad = 120.0f + 100.0f * (1.0f - std::fabs(y - out.h / 2.0f) / 16.0f);
      float g = std::exp(-std::fabs((x - glint) + (y - out.h / 2.0f) * 0.6f) / 10.0f);
      float v = c * (grad + 140.0f * g);
      if (y == 3 || y == out.h - 4) v = 160.0f + 80.0f * ((x / 4 + frame) & 1);
      if (y == 5 || y == out.h - 6) v = 70.0f;
      plane_at(out, x, y) = v;
    }
}

// titles: the closing credits line, bright with a dark outline.
void gen_credits(const FontSet& fonts, int, Plane& out) {
  const std::string text = "code, gfx and music: tessel 1995";
  Plane m = centred_text(fonts, FONT_SANS_BOLD, fit_size(fonts, FONT_SANS_BOLD, 16, out.w - 6, text), out.w,
                         out.h, out.h * 0.5f, text);
  Plane halo = plane_dilate(m, 1);
  for (size_t i = 0; i < out.v.size(); ++i) out.v[i] = 30.0f * halo.v[i] * (1.0f - m.v[i]) + 240.0f * m.v[i];
  for (int x = 0; x < out.w; ++x) {
    plane_at(out, x, 0) = 90.0f;
    plane_at(out, x, out.h - 1) = 90.0f;
  }
}

// tessel: the group's name as a small badge: white letters on a dark plate
// with a light rim (it is drawn inverted over the closing scene).
void gen_group_tag(const FontSet& fonts, int, Plane& out) {
  Plane m = centred_text(fonts, FONT_SANS_BOLD, fit_size(fonts, FONT_SANS_BOLD, 16, out.w - 8, "tessel"),
                         out.w, out.h, out.h * 0.5f, "tessel");
  for (int y = 0; y < out.h; ++y)
    for (int x = 0; x < out.w; ++x) {
      bool rim = x == 0 || y == 0 || x == out.w - 1 || y == out.h - 1;
      bool rim2 = x == 2 || y == 2 || x == out.w - 3 || y == out.h - 3;
      float plate = rim ? 200.0f : (rim2 ? 110.0f : 25.0f + 20.0f * y / out.h);
      plane_at(out, x, y) = mixf(plate, 250.0f, plane_get(m, x, y));
    }
}

// ascii: a screenful of text in a one-bit monospaced face: an assembly
// listing, a hex dump and the greetings, repeated down the page in blocks.
void gen_text_page(const FontSet& fonts, int, Plane& out) {
  static const char* const kListing[] = {
      "; ---- korvane main loop ----------------------------------",
      "frame_loop:     call    poll_keys",
      "                cmp     al,1Bh",
      "                je      quit",
      "                call    fade_step",
      "                call    timeline_step",
      "                mov     esi,[target_frame]",
      "                mov     edi,[lfb_base]",
      "                add     edi,640*40",
      "                mov     ecx,256000/4",
      "                rep     movsd",
      "                mov     al,[song_pos]",
      "                cmp     al,11",
      "                jb      frame_loop",
      "blit_add:       mov     al,[esi]",
      "                add     al,[edi]",
      "                jnc     @@ok",
      "                mov     al,0FFh",
      "@@ok:           stosb",
      "                inc     esi",
      "                dec     ecx",
      "                jnz     blit_add",
      "                ret",
  };
  static const char* const kGreets[] = {
      ">>> tessel sends greetings to ...",
      "    the plasma crew * fractal minds * north wave * void sector",
      "    bitmap brothers of the coast * sine dwellers * mode x rebels",
      "    and everybody at the party place. keep the scene alive!",
      "    code in 32-bit flat mode, no copper, no mercy.   -- 1995 --",
  };
  int ascender, descender;
  text_metrics(fonts, FONT_MONO, 11, &ascender, &descender);
  const int line_h = 12;
  Rng r = rng_make(301, 9);
  int y = ascender;
  int block = 0;
  while (y - ascender < out.h) {
    int kind = block % 3;
    int lines = kind == 1 ? 8 : (kind == 0 ? 12 : 5);
    for (int l = 0; l < lines && y - ascender < out.h; ++l, y += line_h) {
      std::string line;
      if (kind == 0) {
        line = kListing[(block * 7 + l) % (sizeof kListing / sizeof kListing[0])];
      } else if (kind == 1) {
        char buf[128];
        unsigned addr = 0x0C40u + static_cast<unsigned>((block * 8 + l) * 16);
        std::snprintf(buf, sizeof buf, "%04X:%04X ", 0x1F3Au, addr);
        std::string hex = buf, chars;
        for (int b = 0; b < 16; ++b) {
          unsigned v = rng_next(r) & 0xFFu;
          std::snprintf(buf, sizeof buf, "%02X%s", v, b == 7 ? "-" : " ");
          hex += buf;
          chars += (v >= 32 && v < 127) ? static_cast<char>(v) : '.';
        }
        line = hex;
        line += ' ';
        line += chars;
      } else {
        line = kGreets[l % (sizeof kGreets / sizeof kGreets[0])];
      }
      text_draw(out, fonts, FONT_MONO, 11, 4, y, line, true);
    }
    y += line_h;  // a blank line between blocks
    ++block;
  }
  // The glyphs are coverage 0/1: give the lines a phosphor brightness that
  // varies from block to block, and a dim background raster.
  for (int yy = 0; yy < out.h; ++yy) {
    float level = 170.0f + 85.0f * std::fabs(std::sin(yy / 37.0f));
    for (int x = 0; x < out.w; ++x) {
      float& v = plane_at(out, x, yy);
      v = v * level + ((yy % 12 == 11) ? 12.0f : 0.0f);
    }
  }
}
