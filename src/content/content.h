// The default data of the show: the 41 catalogue pictures and the colour
// table, generated from code, encoded and packed into kv.dat, beside kv.xm.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "assets/archive_build.h"

enum PictureFormat : uint8_t {
  PICTURE_TGA_GREY,     // TGA type 3
  PICTURE_TGA_INDEXED,  // TGA type 1 with a grey colour map
  PICTURE_JPEG,         // greyscale JPEG
};

struct ContentPicture {
  const char* member;  // the catalogue's spelling, lower case
  int width;
  int height;
  PictureFormat format;
  std::vector<uint8_t> pixels;  // width x height grey values, top row first
};

inline constexpr int CONTENT_PICTURE_COUNT = 41;
// High enough that the wave table decodes as a smooth curve (the show reads
// mapper.jpg as numbers, where block artefacts would be jolts in motion).
inline constexpr int CONTENT_JPEG_QUALITY = 100;

// Generates the 41 pictures in catalogue order, their pixels exactly as the
// show should read them. The fonts come from font_dir; false with *error
// naming the missing file and its package when one is missing.
bool content_pictures(const std::string& font_dir, std::vector<ContentPicture>* pictures, std::string* error);

// The 65536-byte ColourTable ("coltab.dat").
std::vector<uint8_t> content_colour_table();

// The archive's members in load order: "COLTAB.DAT", then the pictures
// encoded in their formats, named in upper case.
bool content_archive_members(const std::string& font_dir, std::vector<ArchiveMember>* members,
                             std::string* error);

// Writes dir/kv.dat and dir/kv.xm (creating dir when needed). Same bytes on
// every run.
bool content_make_data(const std::string& dir, const std::string& font_dir, std::string* error);
