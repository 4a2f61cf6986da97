// Fuzz target: the show's whole start-up over arbitrary kv.dat bytes. The
// directory, the colour table and all 41 pictures load as korvane loads them;
// a load that ends in "error loading data" is a fine outcome, a crash is not.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "assets/archive.h"
#include "assets/catalogue.h"
#include "effects/scenes.h"
#include "fuzz_support.h"
#include "show/show.h"

namespace {

constexpr SceneFn SCENES[] = {scene_mask_wipe, scene_band_wipe, scene_title_overlay};

// Pictures that loaded are drawn once: their sizes are whatever the archive
// said, and every effect must cope through clipping. Which scene, effects and
// time step follow from the input, so a finding replays the same way.
void draw_once(const uint8_t* data, size_t size) {
  uint32_t h = static_cast<uint32_t>(size);
  for (size_t i = 0; i < size; i += 4099) h = h * 31 + data[i];
  effects_reset_state();
  target_frame = main_frame;
  const int32_t param = static_cast<int32_t>(h & 0xFF);
  const int32_t delta = static_cast<int32_t>((h >> 8) % 2000);
  const SceneFn scene = SCENES[(h >> 20) % 3];
  scene(0, 0, param);
  scene(1, delta, param);                        // two layer effects, flags and all, then the mask mix
  if (target_frame != main_frame) std::abort();  // a scene left the target redirected
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz_enter_sandbox();
  frame_buffers_alloc();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const FuzzInSandbox here;
  fuzz_write_file("kv.dat", data, size);
  bool loaded = false;
  try {
    archive_open();
    load_tables();
    load_images();
    loaded = true;
  } catch (const FuzzExit& e) {
    if (e.status != 1) std::abort();  // the loaders end only through fatal_error
  }
  if (loaded) draw_once(data, size);
  catalogue_release();  // each input starts afresh
  return 0;
}
