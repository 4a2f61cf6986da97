// The one drawing primitive (a clipped rectangle of an image combined into
// target_frame) and the two 8-bit timing functions every effect positions with.
#pragma once

#include <cstdint>

#include "assets/image.h"

// How a source pixel s combines with the destination pixel d.
enum BlitMode : uint8_t {
  BLIT_COPY = 0,    // s
  BLIT_ADD = 1,     // d + s, limited to 255
  BLIT_XOR = 2,     // d ^ s
  BLIT_MUL = 3,     // low 8 bits of d * s
  BLIT_SHADE = 4,   // colour_table[(s >> 1) * 256 + d]
  BLIT_INVERT = 5,  // 255 - s
};
// Modes from here on draw nothing.
inline constexpr uint8_t BLIT_MODE_COUNT = 6;

// Destination pixels combined by blit_image since the process started; the
// benchmarks turn it into full-picture passes. Nothing in the show reads it.
extern uint64_t blit_pixels_drawn;

// Combines the w x h rectangle of image whose top-left pixel is (src_x, src_y)
// into target_frame at (x, y). w or h of exactly -1 stands for the image's own
// width or height. Clipped silently against the picture and the image.
void blit_image(int32_t x, int32_t y, int32_t w, int32_t h, const ImageRecord* image, int32_t src_x,
                int32_t src_y, uint8_t mode);

// (a mod (n * p)) div p, cut to 8 bits: a counter stepping through 0..n-1,
// one step every p ticks. n * p must be at least 1.
uint8_t cycle_step(int32_t a, int32_t n, int32_t p);

// (m * WaveImage[(a div p) mod 65536]) div 255, cut to 8 bits: a value
// following the stored wave, one entry every p ticks. p must be at least 1.
uint8_t wave_lookup(int32_t a, int32_t p, int32_t m);

// Byte i of the WaveImage (img_mapper's pixels); entries the picture does not
// hold read as 0.
uint8_t wave_image_at(uint32_t i);

// One blit_image call as data, so that an effect reads as its table of rows.
// A row whose image is null is left out (the sprites that hang on a flag).
struct BlitRow {
  const ImageRecord* image;
  uint8_t mode;
  int32_t x, y, w, h, src_x, src_y;
};

// Issues the rows in order; later rows combine with what earlier ones left.
template <typename Rows>
void blit_rows(const Rows& rows) {
  for (const BlitRow& r : rows)
    if (r.image) blit_image(r.x, r.y, r.w, r.h, r.image, r.src_x, r.src_y, r.mode);
}
