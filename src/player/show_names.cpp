// The scene functions and fade modes of the show's tables, by name.
#include "player/show_names.h"

#include "effects/layers.h"
#include "effects/scenes.h"
#include "show/fade.h"

const char* show_scene_name(SceneFn scene) {
  if (!scene) return "none";
  if (scene == scene_mask_wipe) return "mask wipe";
  if (scene == scene_band_wipe) return "band wipe";
  if (scene == scene_title_overlay) return "title overlay";
  if (scene == layer_effect1) return "layer effect 1";
  return "scene";
}

const char* show_fade_mode_name(int32_t mode) {
  switch (mode) {
    case FADE_BRIGHTNESS:
      return "brightness";
    case FADE_WIPE_ABOVE:
      return "wipe above";
    case FADE_WIPE_FROM:
      return "wipe from";
    default:
      return "fade";
  }
}
