// The monitor's F12: the view saved as a PNG under the first free name of
// korvane_0001.png, korvane_0002.png, ... in a folder.
#pragma once

#include <cstdint>
#include <string>

// Writes width x height RGB bytes to the first free name in dir (null: the
// current folder; "": a folder that could not be known, e.g. one deleted
// since, which is refused). The picture is written whole before it takes a
// name, and never over an existing one, so two savers never share one.
// False with *error saying why; *saved names the file written.
bool screenshot_save(const char* dir, const uint8_t* rgb, int width, int height, std::string* saved,
                     std::string* error);

// What F12 does: the last view shown, overlay and all, saved as
// korvane_0001.png (the first free number) in the monitor's screenshot
// folder, and a line on the error output saying where or why not. False
// when nothing is on the screen or the file could not be written; *saved
// names the file.
bool monitor_save_view(std::string* saved = nullptr);
