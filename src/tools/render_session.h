// One offline render: the whole show run in virtual time over the offscreen
// monitor, its frames and sound written to the files asked for.
#pragma once

#include <cstdint>
#include <string>

enum RenderContainer { RENDER_NONE, RENDER_AVI, RENDER_MP4, RENDER_WEBM, RENDER_MKV };

struct RenderOptions {
  std::string out;      // --out: .avi, .mp4, .webm or .mkv; empty for none
  std::string png_dir;  // --png: a folder for the numbered frames
  std::string wav;      // --wav: the sound track
  std::string digests;  // --digests: one frame_digest_line per written frame
  int32_t fps = 60;     // the display rate
  int64_t frames = 0;   // frames to write; 0 until the show ends
  bool skip = false;    // write nothing before the song reaches skip_order:skip_row
  int32_t skip_order = 0;
  int32_t skip_row = 0;
  int32_t width = 0;  // --size: the frame the view is scaled into; 0 for the view as it is
  int32_t height = 0;
};

// The container an --out name asks for, by its extension in any case.
RenderContainer render_container_of(const std::string& path);
// True for the containers ffmpeg writes (.mp4, .webm, .mkv).
bool render_through_ffmpeg(RenderContainer container);

// True once the song at (order, row) has reached (to_order, to_row).
bool render_position_reached(int32_t order, int32_t row, int32_t to_order, int32_t to_row);

// Runs the show and writes the outputs; returns the exit status: 0 when every
// file was written completely, 1 when one could not be (nothing is left
// behind then). Failures of the show itself end the process as they end
// korvane (status 1, or 255 for the sound kit).
int render_run(const RenderOptions& options);
