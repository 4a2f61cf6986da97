// Fuzz target: the kit loading kv.xm from arbitrary bytes, as music_start
// does, then a few display periods of playback in virtual time. A failure
// must go through the kit's own error path (status 255); nothing may crash.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "fuzz_support.h"
#include "platform/host/host.h"
#include "platform/kit/kit.h"

namespace {

void frame_tick() {}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz_enter_sandbox();
  host_configure(host_headless(70));
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const FuzzInSandbox here;
  fuzz_write_file("kv.xm", data, size);
  try {
    kit_set_defaults();
    kit_detect_device();
    kit_init();
    KitModule* module = kit_load_module("kv.xm");
    kit_set_timer_callback(kit_get_display_sync(), frame_tick);
    const KitPlayHandle handle = kit_play_module(module);
    for (int period = 0; period < 4; ++period) kit_virtual_advance();
    kit_get_play_status(handle);
    kit_stop_module(handle);
    kit_free_module(module);
    kit_close();
  } catch (const FuzzExit& e) {
    if (e.status != 255) std::abort();  // the kit's failures end with 255 only
  }
  return 0;
}
