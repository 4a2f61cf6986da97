// The offline renderer's picture sequence: one numbered PNG per written
// frame in a folder, frame_000000.png first; gone again if the render fails.
#pragma once

#include <cstdint>
#include <string>

struct RenderPngs {
  std::string dir;
  int64_t count = 0;     // frames written so far
  bool created = false;  // the folder was made by this run
  std::string error;     // the first failure; empty while all is well
};

// The folder is created when it is missing (its parent must exist).
bool render_png_open(RenderPngs& pngs, const std::string& dir);
// Writes the next frame: width x height RGB bytes, rows top first.
bool render_png_frame(RenderPngs& pngs, const uint8_t* rgb, int32_t width, int32_t height);
// The sequence is complete: the folder stays whatever happens next.
void render_png_finish(RenderPngs& pngs);
// Removes every frame this run wrote, and the folder if this run made it.
void render_png_discard(RenderPngs& pngs);
// The name of frame n inside the folder.
std::string render_png_name(const RenderPngs& pngs, int64_t n);
// Whether name (without a folder) is one a frame could have: frame_ and
// six or more digits, then .png.
bool render_png_is_frame_name(const std::string& name);
