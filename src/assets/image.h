// The in-memory picture: an ImageRecord with its pixel block and, for
// colour-mapped sources, two palettes; filled by the TGA and JPEG decoders.
#pragma once

#include <cstdint>

enum ImageKind : uint8_t {
  IMG_INDEXED = 0,  // TGA type 1; pixels hold 255 - colour-map index
  IMG_GREY = 1,     // TGA type 3, greyscale JPEG
  IMG_RGB = 2,      // TGA type 2, colour JPEG: red, green, blue
};

struct ImageRecord {
  uint8_t kind;
  uint16_t width;
  uint16_t height;
  uint8_t* pixels;      // height rows of width pixels, top row first
  uint8_t* pal_planes;  // type 1 only: blue [v], green [256 + v], red [512 + v]
  uint8_t* pal_dac;     // type 1 only: 256 x (red, green, blue), 6 bits each
};

// Releases a record's blocks and zeroes it. The show never calls it (its
// records live for the whole run); tools and tests that decode many do.
void image_free(ImageRecord* record);
