// The replay behind every seek and step back: exact because it is the very
// run a headless render makes, period for period.
#include "player/watch_replay.h"

#include <algorithm>
#include <cmath>

#include "platform/kit/kit.h"
#include "show/entry.h"
#include "show/music.h"

int64_t watch_replay_bound() {
  const KitPlayHandle play = kit_current_play();
  if (play == 0) return 0;
  double seconds = kit_play_info(play).duration_seconds;
  if (!std::isfinite(seconds) || seconds < 0) seconds = 0;
  seconds = std::min(seconds, 3600.0) + 1;
  const double hz = static_cast<double>(KIT_TIMER_HZ) / kit_get_display_sync();
  return static_cast<int64_t>(std::ceil(seconds * hz));
}

WatchLanding watch_carry_on(const WatchTarget& target, int64_t next,
                            void (*on_drawn)(void* ctx, int64_t frame), void* ctx, bool step_last) {
  const KitPlayHandle play = kit_current_play();
  kit_pause(play, true);
  const int64_t bound = watch_replay_bound();
  WatchLanding landing;
  for (int64_t k = next;; ++k) {
    show_frame();
    if (on_drawn) on_drawn(ctx, k);
    const SongPosition pos = music_position();
    landing.frame = k;
    landing.reached = target.by_frame ? k >= target.frame
                                      : song_position_reached({pos.order & 0xFF, pos.row & 0xFF},
                                                              {target.order, target.row});
    if (landing.reached && !step_last) return landing;
    kit_step(play);
    landing.last = (music_position().order & 0xFF) >= SHOW_END_POSITION;
    if (landing.reached || landing.last || k + 1 >= bound) return landing;
  }
}

WatchLanding watch_replay(const WatchTarget& target, void (*on_drawn)(void* ctx, int64_t frame), void* ctx,
                          bool step_last) {
  const KitPlayHandle play = kit_current_play();
  kit_pause(play, true);
  kit_restart(play, 0, 0);
  show_rewind();
  return watch_carry_on(target, 0, on_drawn, ctx, step_last);
}
