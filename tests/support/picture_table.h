// The 41 catalogue pictures as the tests and benchmarks make them: the member
// name, the record it loads into, and a size that covers every rectangle the
// effects read. One table, so a fixture and a benchmark cannot drift apart.
#pragma once

#include "assets/catalogue.h"

enum FixtureFormat { FIXTURE_JPEG = 0, FIXTURE_TGA_INDEXED = 1, FIXTURE_TGA_GREY = 3 };

struct PictureRow {
  const char* member;  // as stored: upper case
  ImageRecord* record;
  int width;
  int height;
  FixtureFormat format;
};

// In catalogue order.
inline const PictureRow PICTURE_TABLE[] = {
    {"JUNKN1.TGA", &img_junkn[0], 640, 250, FIXTURE_TGA_GREY},
    {"JUNKN2.TGA", &img_junkn[1], 640, 250, FIXTURE_TGA_GREY},
    {"JUNKN3.TGA", &img_junkn[2], 640, 250, FIXTURE_TGA_GREY},
    {"WAVNOIZE.TGA", &img_wavnoize, 640, 500, FIXTURE_TGA_GREY},
    {"MYFACE1.TGA", &img_myface[0], 400, 400, FIXTURE_TGA_GREY},
    {"MYFACE2.TGA", &img_myface[1], 400, 400, FIXTURE_TGA_GREY},
    {"KV0.TGA", &img_kv0, 200, 120, FIXTURE_TGA_INDEXED},
    {"KV1.TGA", &img_kv1, 200, 120, FIXTURE_TGA_INDEXED},
    {"KV2.TGA", &img_kv2, 200, 120, FIXTURE_TGA_INDEXED},
    {"TVJUNK1.TGA", &img_tvjunk[0], 400, 400, FIXTURE_TGA_GREY},
    {"TVJUNK2.TGA", &img_tvjunk[1], 400, 400, FIXTURE_TGA_GREY},
    {"TVJUNK3.TGA", &img_tvjunk[2], 400, 400, FIXTURE_TGA_GREY},
    {"TVJUNK4.TGA", &img_tvjunk[3], 400, 400, FIXTURE_TGA_GREY},
    {"TVJUNK5.TGA", &img_tvjunk[4], 400, 400, FIXTURE_TGA_GREY},
    {"MAPPER.JPG", &img_mapper, 256, 256, FIXTURE_JPEG},
    {"PIC1.TGA", &img_pic1, 640, 400, FIXTURE_TGA_GREY},
    {"PIC2.TGA", &img_pic2, 640, 400, FIXTURE_TGA_GREY},
    {"PIC3.TGA", &img_pic3, 640, 400, FIXTURE_TGA_GREY},
    {"PIC4.TGA", &img_pic4, 640, 400, FIXTURE_TGA_GREY},
    {"PIC5.TGA", &img_pic5, 640, 400, FIXTURE_TGA_GREY},
    {"PIC6.TGA", &img_pic6, 640, 400, FIXTURE_TGA_GREY},
    {"PIC7.TGA", &img_pic7, 640, 400, FIXTURE_TGA_GREY},
    {"ASCII.TGA", &img_ascii, 640, 560, FIXTURE_TGA_GREY},
    {"LINES1.TGA", &img_lines1, 64, 400, FIXTURE_TGA_GREY},
    {"LINES2.TGA", &img_lines2, 740, 410, FIXTURE_TGA_GREY},
    {"LINES3.TGA", &img_lines3, 450, 410, FIXTURE_TGA_GREY},
    {"LINES4.TGA", &img_lines4, 400, 130, FIXTURE_TGA_GREY},
    {"MIXER.JPG", &img_mixer, 640, 800, FIXTURE_JPEG},
    {"CIRCLE.TGA", &img_circle, 110, 120, FIXTURE_TGA_GREY},
    {"CIRCLES.TGA", &img_circles, 1300, 450, FIXTURE_TGA_GREY},
    {"INT1.TGA", &img_int1, 256, 256, FIXTURE_TGA_GREY},
    {"INT1_.TGA", &img_int1b, 256, 256, FIXTURE_TGA_GREY},
    {"32LINES.TGA", &img_32lines, 256, 264, FIXTURE_TGA_GREY},
    {"TO1.TGA", &img_to[0], 300, 60, FIXTURE_TGA_INDEXED},
    {"TO2.TGA", &img_to[1], 300, 60, FIXTURE_TGA_INDEXED},
    {"TO3.TGA", &img_to[2], 300, 60, FIXTURE_TGA_INDEXED},
    {"TO4.TGA", &img_to[3], 300, 60, FIXTURE_TGA_INDEXED},
    {"TITLES.TGA", &img_titles, 318, 24, FIXTURE_TGA_INDEXED},
    {"TESSEL.TGA", &img_tessel, 56, 30, FIXTURE_TGA_INDEXED},
    {"ALIEN.TGA", &img_alien, 64, 64, FIXTURE_TGA_INDEXED},
    {"FADE.TGA", &img_fade, 640, 400, FIXTURE_TGA_GREY},
};
