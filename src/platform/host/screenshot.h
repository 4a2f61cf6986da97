// The monitor's F12: the view saved as a PNG under the first free name of
// korvane_0001.png, korvane_0002.png, ... in a folder.
#pragma once

#include <cstdint>
#include <string>

// Writes width x height RGB bytes to the first free name in dir (empty: the
// current folder). The name is claimed before it is written, so two savers
// never share one; a file that fails half-way is removed. False with *error
// saying why; *saved names the file written.
bool screenshot_save(const std::string& dir, const uint8_t* rgb, int width, int height, std::string* saved,
                     std::string* error);
