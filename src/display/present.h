// Frame presentation: copies a finished frame into the mapped linear frame
// buffer, as 8-bit indices or converted from a 320x200 true-colour frame.
#pragma once

#include <cstdint>

// Copies byte_count / 4 four-byte units from src to lfb_linear + offset.
// The show presents with (PRESENT_SHOW_OFFSET, 256000, frame): rows 40..439 of 640x480.
void lfb_present(uint32_t offset, uint32_t byte_count, const uint8_t* src);

// Where the show's 640x400 frame starts in the 640x480 screen: 40 rows down,
// so that it sits in the middle with 40 black rows above and below.
inline constexpr uint32_t PRESENT_SHOW_OFFSET = 40 * 640;

// Convert pixel_count true-colour pixels (red, green, blue, ignored) from
// src and write them from lfb_linear + offset on. 15-bit: 0RRRRRGGGGGBBBBB;
// 16-bit: RRRRRGGGGGGBBBBB (little-endian words, two pixels a unit); 24-bit:
// blue, green, red bytes (eight pixels a unit). A partial unit at the end is
// not written.
void lfb_present_15(uint32_t offset, uint32_t pixel_count, const uint8_t* src);
void lfb_present_16(uint32_t offset, uint32_t pixel_count, const uint8_t* src);
void lfb_present_24(uint32_t offset, uint32_t pixel_count, const uint8_t* src);
