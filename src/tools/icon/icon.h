// The desktop icon, drawn from the show's own art: the face picture of an
// archive, cropped to the head and set in a rounded plate with a light rim.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

inline constexpr int ICON_MIN_SIZE = 8;
inline constexpr int ICON_MAX_SIZE = 512;

// Draws the size x size icon from the archive at path as grey and alpha
// byte pairs, rows top first. False with *error saying why when the
// archive or its face picture cannot be read.
bool icon_render(const char* path, int size, std::vector<uint8_t>* grey_alpha, std::string* error);
