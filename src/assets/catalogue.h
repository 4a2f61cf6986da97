// The show's fixed assets: the 41 catalogue pictures, the ColourTable and the
// eight BlendTables, all loaded once at start-up and read-only afterwards.
#pragma once

#include <cstdint>

#include "assets/image.h"

extern ImageRecord img_junkn[3];
extern ImageRecord img_wavnoize;
extern ImageRecord img_myface[2];
extern ImageRecord img_kv0;
extern ImageRecord img_kv1;
extern ImageRecord img_kv2;
extern ImageRecord img_tvjunk[5];
extern ImageRecord img_mapper;  // its pixels are the WaveImage
extern ImageRecord img_pic1;
extern ImageRecord img_pic2;
extern ImageRecord img_pic3;
extern ImageRecord img_pic4;
extern ImageRecord img_pic5;
extern ImageRecord img_pic6;
extern ImageRecord img_pic7;
extern ImageRecord img_ascii;
extern ImageRecord img_lines1;
extern ImageRecord img_lines2;
extern ImageRecord img_lines3;
extern ImageRecord img_lines4;
extern ImageRecord img_mixer;  // its pixels are the MaskImage
extern ImageRecord img_circle;
extern ImageRecord img_circles;
extern ImageRecord img_int1;
extern ImageRecord img_int1b;  // int1_.tga
extern ImageRecord img_32lines;
extern ImageRecord img_to[4];
extern ImageRecord img_titles;
extern ImageRecord img_tessel;
extern ImageRecord img_alien;
extern ImageRecord img_fade;  // its pixels are the FadeMask

inline constexpr uint32_t COLOUR_TABLE_BYTES = 65536;  // [level * 256 + value]
inline constexpr uint32_t BLEND_TABLE_BYTES = 65536;   // [a + 256 * b]
inline constexpr int BLEND_TABLE_COUNT = 8;

extern uint8_t* colour_table;
extern uint8_t* blend_tables[BLEND_TABLE_COUNT];

// "coltab.dat" and the eight BlendTables; no return on failure.
void load_tables();
// The 41 catalogue pictures in catalogue order; no return on failure.
void load_images();
// Loads member name (upper-cased in place) into record; no return on failure.
void image_load(char* name, ImageRecord* record);

// One row of the catalogue: the member as the catalogue spells it, its
// record, and what the show needs of it (0 for no requirement).
struct CatalogueEntry {
  const char* member;
  ImageRecord* record;
  uint32_t min_pixels;  // read as a flat table of at least this many bytes
  uint16_t width;       // when not 0, the picture must be exactly width x height
  uint16_t height;
};
inline constexpr int CATALOGUE_COUNT = 41;

// The catalogue in load order, CATALOGUE_COUNT rows.
const CatalogueEntry* catalogue_entries();

// Frees every record and table and leaves them empty, as start-up finds
// them. The show keeps its assets for the whole run and never calls this;
// tests and fuzzers that load again in one process do.
void catalogue_release();
