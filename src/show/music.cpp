// The three music routines over the kit, holding the module and play handle.
#include "show/music.h"

#include "platform/kit/kit.h"
#include "show/clock.h"

namespace {
KitModule* music_module = nullptr;
KitPlayHandle play_handle = 0;
SongPosition final_position{0, 0};  // what the song had reached when it was stopped
}  // namespace

void music_configure() {
  kit_set_defaults();
  kit_detect_device();
}

void music_start() {
  const int32_t sync_ticks = kit_get_display_sync();
  clock_step = clock_step_for(sync_ticks);
  kit_init();
  music_module = kit_load_module("kv.xm");
  kit_set_timer_callback(sync_ticks, frame_clock_tick);
  play_handle = kit_play_module(music_module);
}

void music_stop() {
  final_position = music_position();
  kit_stop_module(play_handle);
  kit_free_module(music_module);
  kit_close();
  music_module = nullptr;
  play_handle = 0;
}

SongPosition music_position() {
  if (play_handle == 0) return final_position;
  const KitPlayStatus status = kit_get_play_status(play_handle);
  return SongPosition{status.order, status.row};
}
