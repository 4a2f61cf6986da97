// The true-colour animation kvtool alt shows through the output layer: a
// turning, zooming colour picture from kv.dat with a glowing point cloud.
#pragma once

#include <cstdint>

#include "display/toolkit.h"

inline constexpr int ALT_CLOUD_POINTS = 96;

// Everything the animation keeps between frames; buffers of 64000 bytes
// unless noted, allocated once and never freed.
struct AltAnimation {
  uint8_t* colour_planes;  // red, green and blue planes of a 256x256 texture
  uint8_t* ramp_rows;      // 256x256 textures whose texel is its own row ...
  uint8_t* ramp_columns;   // ... or its own column
  uint8_t* plane_a;        // texture rows and columns, turned and zoomed
  uint8_t* plane_b;
  uint8_t* spots;     // this frame's points and sparkles
  uint8_t* glow;      // the fading trail they leave
  uint8_t* spread;    // the trail of the frame before, blurred
  uint8_t* vignette;  // shading levels: 128 (as is) in the middle, darker outwards
  uint8_t* levels;
  uint8_t level_map[256];
  Point3D cloud[ALT_CLOUD_POINTS];
  Point3D turned[ALT_CLOUD_POINTS];
};

// Loads the colour table and three pictures from kv.dat in the current
// directory (ending the program with "error loading data" when it cannot)
// and builds the textures. Needs the FrameBuffer trio.
void alt_animation_load(AltAnimation* anim);

// Draws frame number t (counting from 0) into target_frame as a 320x200
// true-colour frame, using spare_frame_a as scratch. Frames must be drawn
// in order from 0: the trail carries over.
void alt_animation_draw(AltAnimation* anim, uint32_t t);
