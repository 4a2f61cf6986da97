// Names for the show's table entries as the player and the tools print them:
// the scene a timeline row runs and the mode of a fade row.
#pragma once

#include <cstdint>

#include "show/show.h"

// "mask wipe", "band wipe", "title overlay", "layer effect 1"; "none" for null
// and "scene" for anything else.
const char* show_scene_name(SceneFn scene);

// "brightness", "wipe above", "wipe from"; "fade" for another value.
const char* show_fade_mode_name(int32_t mode);
