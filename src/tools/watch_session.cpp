// The watch's frame loop and keys. Playing, it draws and presents frames as
// korvane's loop does; held, it shows the same screen again while the kit
// stands still; a seek or a step back replays the show up to the frame.
#include "tools/watch_session.h"

#include <algorithm>
#include <chrono>

#include "platform/host/console.h"
#include "platform/host/monitor.h"
#include "platform/kit/kit.h"
#include "show/entry.h"
#include "show/music.h"
#include "tools/watch_replay.h"

namespace {

constexpr int32_t SEEK_ROWS = 16;  // Up and Down

struct Watch {
  WatchState state;
  KitPlayHandle play = 0;
  bool real_time = false;
  bool quit = false;
  std::chrono::steady_clock::time_point fps_since;
  int fps_frames = 0;
  double fps = 0;
};

Watch w;

bool held() { return w.state.paused || w.state.at_end; }

const char* state_word() { return w.state.at_end ? "end" : w.state.paused ? "paused" : ""; }

void update_title() {
  std::string title = "korvane " + watch_position_text(w.state.shown.order, w.state.shown.row);
  if (*state_word()) title += std::string(" (") + state_word() + ")";
  if (title == w.state.title) return;
  w.state.title = title;
  monitor_set_title(title.c_str());
}

void note_drawn(void*, int64_t) { w.state.shown = watch_info_now(); }

bool song_ended() { return (music_position().order & 0xFF) >= SHOW_END_POSITION; }

// Drawn over every view the monitor shows: counts them for the frame rate.
void draw_overlay(void*, uint8_t* rgb, int width, int height) {
  const auto now = std::chrono::steady_clock::now();
  if (w.fps_frames++ == 0) w.fps_since = now;
  const double elapsed = std::chrono::duration<double>(now - w.fps_since).count();
  if (elapsed >= 0.5) {
    w.fps = (w.fps_frames - 1) / elapsed;
    w.fps_frames = 1;
    w.fps_since = now;
  }
  if (!w.state.hud) return;
  const int32_t rate = kit_settings().mix_rate;
  const double latency_ms = rate > 0 ? 1000.0 * kit_output_latency_frames() / rate : 0;
  watch_hud_draw(rgb, width, height, watch_hud_lines(w.state.shown, w.fps, latency_ms, state_word()));
}

// True when the target lies after the frame on the screen.
bool ahead(const WatchTarget& target) {
  const WatchInfo& now = w.state.shown;
  if (target.by_frame) return target.frame > now.frame;
  return target.order > now.order || (target.order == now.order && target.row > now.row);
}

// From an exact state a target ahead is reached by playing on; anything else
// is replayed from the top.
void seek(const WatchTarget& target) {
  WatchLanding landing;
  if (w.state.exact && !w.state.at_end && ahead(target)) {
    landing = watch_carry_on(target, w.state.shown.frame + 1, note_drawn, nullptr);
  } else {
    ++w.state.replays;
    landing = watch_replay(target, note_drawn, nullptr);
  }
  w.state.at_end = landing.last;
  w.state.exact = true;
  update_title();
  host_frame_held();
  if (!held()) kit_pause(w.play, false);
}

void seek_to(int32_t order, int32_t row) {
  WatchTarget t;
  t.order = order;
  t.row = row;
  seek(t);
}

void seek_frame(int64_t frame) {
  WatchTarget t;
  t.by_frame = true;
  t.frame = std::max<int64_t>(frame, 0);
  seek(t);
}

// Rows forward (or back, when negative) from the frame on the screen,
// carried across order positions by the length of each one's pattern.
void seek_rows(int32_t rows) {
  const int32_t orders = kit_play_info(w.play).orders;
  int32_t order = w.state.shown.order;
  int32_t row = w.state.shown.row + rows;
  while (row < 0 && order > 0) row += kit_play_order_rows(w.play, --order);
  while (row >= 0 && order < orders && row >= kit_play_order_rows(w.play, order))
    row -= kit_play_order_rows(w.play, order++);
  if (row < 0) order = row = 0;
  seek_to(order, row);
}

// One display frame on from an exact held state: the frame loop's turn with
// the kit stepped instead of running.
void step_forward() {
  if (!held() || w.state.at_end) return;
  if (!w.state.exact) {
    seek_frame(w.state.shown.frame + 1);
    return;
  }
  show_frame();
  w.state.shown = watch_info_now();
  update_title();
  host_frame_held();
  kit_step(w.play);
  w.state.at_end = song_ended();
  update_title();
}

void toggle_pause() {
  if (w.state.at_end) return;
  w.state.paused = !w.state.paused;
  kit_pause(w.play, w.state.paused);
  update_title();
}

void act(int key) {
  const WatchInfo& now = w.state.shown;
  switch (key) {
    case KEY_ESCAPE:
      w.quit = true;
      break;
    case ' ':
      toggle_pause();
      break;
    case KEY_LEFT:
      seek_to(std::max(now.order - 1, 0), 0);
      break;
    case KEY_RIGHT:
      seek_to(now.order + 1, 0);
      break;
    case KEY_UP:
      seek_rows(-SEEK_ROWS);
      break;
    case KEY_DOWN:
      seek_rows(SEEK_ROWS);
      break;
    case KEY_HOME:
      seek_frame(0);
      break;
    case '.':
      step_forward();
      break;
    case ',':
      if (held()) seek_frame(now.frame - 1);
      break;
    case KEY_TAB:
      w.state.hud = !w.state.hud;
      break;
    default:
      break;
  }
}

}  // namespace

const WatchState& watch_state() { return w.state; }

int watch_run(const WatchOptions& options, HostConfig config) {
  w = Watch{};
  w.real_time = config.time == KitTime::REAL;
  config.overlay = draw_overlay;
  host_configure(config);
  show_start_up();
  w.play = kit_current_play();
  w.state.paused = options.paused;
  if (options.start)
    seek_to(options.start_order, options.start_row);
  else if (options.paused)
    seek_frame(0);
  for (;;) {
    while (!w.quit && console_key_waiting()) act(console_read_key());
    if (w.quit) break;
    if (held()) {
      host_frame_held();
      continue;
    }
    show_frame();
    w.state.shown = watch_info_now();
    w.state.exact = !w.real_time;
    update_title();
    host_frame_presented();
    if (song_ended()) {
      w.state.at_end = true;
      kit_pause(w.play, true);
      update_title();
    }
  }
  show_shut_down();
  return 0;
}
