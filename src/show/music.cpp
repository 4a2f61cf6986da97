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

namespace {

// One number of a position: decimal digits only, within lo..hi (overflow
// cannot pass: the value stops growing past hi).
bool parse_part(const char* begin, const char* end, int32_t lo, int32_t hi, int32_t* out) {
  if (begin == end) return false;
  int64_t v = 0;
  for (const char* c = begin; c != end; ++c) {
    if (*c < '0' || *c > '9') return false;
    v = v * 10 + (*c - '0');
    if (v > hi) return false;
  }
  if (v < lo) return false;
  *out = static_cast<int32_t>(v);
  return true;
}

}  // namespace

bool song_position_parse(const char* text, int32_t lo, int32_t hi, SongPosition* out) {
  const char* colon = text;
  while (*colon && *colon != ':') ++colon;
  if (*colon != ':') return false;
  const char* end = colon + 1;
  while (*end) ++end;
  SongPosition p{};
  if (!parse_part(text, colon, lo, hi, &p.order) || !parse_part(colon + 1, end, lo, hi, &p.row)) return false;
  *out = p;
  return true;
}
