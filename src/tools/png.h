// PNG stills of monitor views, contact sheets and test frames, through libpng.
#pragma once

#include <cstdint>

// Writes width x height pixels of channels bytes each (1 = grey, 2 = grey and
// alpha, 3 = RGB, 4 = RGBA), rows top first with no gap. False, with a message on stderr, on failure.
bool png_write(const char* path, int width, int height, int channels, const uint8_t* pixels);
