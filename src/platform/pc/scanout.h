// Scan-out: the picture the emulated card shows at this moment, as RGB
// bytes, the way a monitor on its output would see it.
#pragma once

#include <cstddef>
#include <cstdint>

struct ScanoutSize {
  int width;
  int height;
};

// The size of the picture the card shows now: the VBE mode's resolution;
// 320 x (scan lines / line repeat) for the VGA 256-colour modes (320x200 in
// mode 13h, 320x240 or 320x480 unchained); 0 x 0 in text mode, which shows
// nothing here.
ScanoutSize scanout_size();

// Renders the picture into rgb, width x height pixels of 3 bytes (red,
// green, blue), rows top first. 8-bit modes go through the DAC (a 6-bit
// value v shows as (v * 255 + 31) / 63); 15/16/24/32-bit modes are direct
// colour, each field widened the same way; the VGA modes read the four
// planes from the CRTC start address (0Ch/0Dh) with the row pitch of 13h and
// the line repeat of 09h. When capacity is below width x height x 3 nothing
// is written. Returns the size either way.
ScanoutSize scanout_render(uint8_t* rgb, size_t capacity);
