// Palette upload: 6-bit red, green, blue entries into the VGA DAC through its
// ports, or through the VBE BIOS's palette function.
#pragma once

#include <cstdint>

// Writes count entries of 3 bytes from palette into the DAC from index
// first on: the index once, then 3 x count data bytes (the DAC steps its
// index after every third). count 0 writes only the index.
void vga_set_palette(const uint8_t* palette, uint8_t first, uint16_t count);

// Loads all 256 entries through VBE 4F09h, reordered into the transfer
// buffer as blue, green, red and a fourth byte left as it was. Needs vbe_open.
void vbe_set_palette(const uint8_t* palette);
