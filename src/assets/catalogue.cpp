// The catalogue's records and tables.
#include "assets/catalogue.h"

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
