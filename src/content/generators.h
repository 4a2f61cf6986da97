// The picture generators of the default data, one function per picture or
// animation group; each fills a plane of the size the catalogue row asks for.
#pragma once

#include "content/font.h"
#include "content/raster.h"

// variant picks the frame of an animation group (0-based); generators of a
// single picture ignore it.
using PictureGenerator = void (*)(const FontSet& fonts, int variant, Plane& out);

void gen_landscape(const FontSet&, int, Plane& out);  // pic1
void gen_plasma(const FontSet&, int, Plane& out);     // pic2
void gen_tunnel(const FontSet&, int, Plane& out);     // pic3
void gen_hall(const FontSet&, int, Plane& out);       // pic4
void gen_starfield(const FontSet&, int, Plane& out);  // pic5
void gen_heightmap(const FontSet&, int, Plane& out);  // pic6
void gen_fractal(const FontSet&, int, Plane& out);    // pic7

void gen_wavnoize(const FontSet&, int, Plane& out);
void gen_junk_strip(const FontSet&, int frame, Plane& out);  // junkn1..3
void gen_tv_static(const FontSet&, int frame, Plane& out);   // tvjunk1..5
void gen_face(const FontSet&, int frame, Plane& out);        // myface1..2

void gen_logo_outline(const FontSet&, int, Plane& out);   // kv0
void gen_logo_bevel(const FontSet&, int, Plane& out);     // kv1
void gen_logo_chisel(const FontSet&, int, Plane& out);    // kv2
void gen_caption(const FontSet&, int frame, Plane& out);  // to1..4
void gen_credits(const FontSet&, int, Plane& out);        // titles
void gen_group_tag(const FontSet&, int, Plane& out);      // tessel
void gen_alien(const FontSet&, int, Plane& out);
void gen_spot(const FontSet&, int, Plane& out);       // circle
void gen_text_page(const FontSet&, int, Plane& out);  // ascii

void gen_lines_strip(const FontSet&, int, Plane& out);       // lines1
void gen_lines_horizontal(const FontSet&, int, Plane& out);  // lines2
void gen_lines_diagonal(const FontSet&, int, Plane& out);    // lines3
void gen_lines_shade(const FontSet&, int, Plane& out);       // lines4
void gen_rings(const FontSet&, int, Plane& out);             // circles
void gen_figure(const FontSet&, int variant, Plane& out);    // int1, int1_
void gen_scan_lines(const FontSet&, int, Plane& out);        // 32lines

void gen_wave_table(const FontSet&, int, Plane& out);  // mapper.jpg
void gen_mix_mask(const FontSet&, int, Plane& out);    // mixer.jpg
void gen_fade_mask(const FontSet&, int, Plane& out);   // fade.tga

// Fills the 65536-byte ColourTable, [level * 256 + value].
void content_fill_colour_table(unsigned char* table);
