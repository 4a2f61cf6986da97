// The video-site picture: the monitor's view enlarged by the largest whole
// factor that fits a chosen frame size, pixel for block, centred on black.
#pragma once

#include <cstdint>
#include <vector>

// The largest frame --size accepts: 8K UHD.
inline constexpr int RENDER_MAX_WIDTH = 7680;
inline constexpr int RENDER_MAX_HEIGHT = 4320;

// "WxH" (each a whole number from 1 up to the largest frame), "720p",
// "1080p", "1440p" or "4k" (3840x2160; case does not matter). False for
// anything else.
bool render_parse_size(const char* text, int* width, int* height);

// The largest k with k x view fitting out in both directions; 0 when even
// the view itself does not fit.
int render_scale_factor(int view_width, int view_height, int out_width, int out_height);

// Where the enlarged view lies in the frame: its factor (0 when it does not
// fit) and the left and top margins, the extra pixel of an odd margin going
// right and below. The scaler here and ffmpeg's filters use the same one.
struct RenderPlacement {
  int factor = 0;
  int left = 0;
  int top = 0;
};
RenderPlacement render_place(int view_width, int view_height, int out_width, int out_height);

// Scales width x height RGB views into out_width x out_height frames.
struct RenderScaler {
  int out_width = 0;
  int out_height = 0;
  int factor = 0;  // of the view last scaled
  int view_width = 0;
  int view_height = 0;
  std::vector<uint8_t> frame;  // out_width x out_height RGB
};

// Makes the frame from a view: every view pixel becomes a factor x factor
// block, the picture centred (an odd margin puts the extra pixel right and
// below), the rest black. False, leaving the frame alone, when the view does
// not fit at all.
bool render_scale(RenderScaler& s, const uint8_t* rgb, int width, int height);
