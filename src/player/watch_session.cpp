// The watch's frame loop and keys. Playing, it draws and presents frames as
// korvane's loop does; held, it shows the same screen again while the kit
// stands still; a seek or a step back replays the show up to the frame.
#include "player/watch_session.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include "platform/host/console.h"
#include "platform/host/monitor.h"
#include "platform/kit/kit.h"
#include "player/watch_replay.h"
#include "show/entry.h"
#include "show/music.h"
#include "show/seek.h"

namespace {

constexpr int32_t SEEK_ROWS = 16;  // Up and Down

// Milliseconds of the seek pass beside each frame shown, playing and held,
// and for each held frame while a seek waits for it.
constexpr double PASS_MS_PLAYING = 3;
constexpr double PASS_MS_HELD = 8;
constexpr double PASS_MS_WAITING = 25;
// The pass covers at most this much of the song (an endless one).
constexpr double PASS_SECONDS = 600;
// A play landed where the pass has only just arrived goes on only once the
// pass is this far ahead of it: the device takes its sound from the pass's
// recording, and what it asks for beyond it would be heard as silence.
constexpr double PASS_LEAD_SECONDS = 0.25;

struct Watch {
  WatchState state;
  bool pending = false;  // a seek is asked for and not yet carried out
  WatchTarget pending_target;
  KitPlayHandle play = 0;
  int64_t pass_lead = 0;  // frames of PASS_LEAD_SECONDS at the display rate
  bool real_time = false;
  bool quit = false;
  std::chrono::steady_clock::time_point fps_since;
  int fps_frames = 0;
  double fps = 0;
};

Watch w;

bool held() { return w.state.paused || w.state.at_end; }

const char* state_word() {
  return w.state.busy ? "seeking" : w.state.at_end ? "end" : w.state.paused ? "paused" : "";
}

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
  if (w.state.busy && !w.state.hud) watch_hud_draw(rgb, width, height, {"seeking..."});
  if (w.state.hud) watch_hud_draw(rgb, width, height, watch_hud_now(w.fps, watch_kit_audio()));
}

// A target the seek pass cannot serve (beyond its bound): the show replayed
// from the top, or carried on from an exact state when the target lies ahead.
WatchLanding seek_without_pass(const WatchTarget& target, bool step_last) {
  const WatchInfo& now = w.state.shown;
  const bool ahead = target.by_frame
                         ? target.frame > now.frame
                         : !song_position_reached({now.order, now.row}, {target.order, target.row});
  if (w.state.exact && !w.state.at_end && ahead)
    return watch_carry_on(target, w.state.shown.frame + 1, note_drawn, nullptr, step_last);
  ++w.state.replays;
  return watch_replay(target, note_drawn, nullptr, step_last);
}

// The frame the pass knows a target by, or -1 while the pass has not drawn
// it. A target past the show's end (or one the song never reaches) is the
// last frame once the pass has been through.
int64_t pass_frame_of(const WatchTarget& target) {
  const SeekStats st = seek_stats();
  int64_t frame = target.by_frame ? target.frame : seek_frame_at(target.order, target.row);
  if (st.done && st.last >= 0 && (frame < 0 || frame > st.last)) frame = st.last;
  return seek_can_land(frame) ? frame : -1;
}

// Carries out the seek asked for, if it can be now: true when it is done.
// Held, the landed frame stays on the screen with its display period gone
// by, as a step leaves it. Playing, the kit stays at the start of that
// period and plays on from there as the frame is shown: the first sound
// after the seek is the frame's own, its first sample the first of
// `kvtool render --skip-to` there, not one period later.
bool land_pending() {
  const WatchTarget target = w.pending_target;
  const bool play_on = !w.state.paused;
  WatchLanding landing;
  const int64_t frame = pass_frame_of(target);
  if (frame >= 0) {
    seek_land(frame);
    WatchTarget exact;
    exact.by_frame = true;
    exact.frame = frame;
    // The show's last frame holds at once, as the frame loop holds there.
    const bool last = frame == seek_stats().last;
    landing = watch_carry_on(exact, frame, note_drawn, nullptr, !play_on || last);
  } else if (seek_stats().done) {
    landing = seek_without_pass(target, !play_on);
  } else {
    return false;
  }
  w.pending = false;
  w.state.busy = false;
  ++w.state.landings;
  w.state.at_end = landing.last;
  w.state.exact = true;
  update_title();
  if (held()) {
    host_frame_held();
  } else {
    // Running the pass ahead costs a few milliseconds here, at the frontier
    // only; behind it the recording is there already.
    while (!seek_stats().done && seek_stats().frames <= landing.frame + w.pass_lead)
      seek_pass_run(PASS_MS_WAITING);
    // The sound starts now, not after the held screen's wait for events:
    // the frame is shown as a played one, its period the next heard.
    kit_pause(w.play, false);
    host_frame_presented();
  }
  return true;
}

// A seek is asked for: the play holds at once, and keys read before it is
// carried out move its target on (the latest wins).
void seek(const WatchTarget& target) {
  kit_pause(w.play, true);
  w.pending = true;
  w.pending_target = target;
}

// Where the next relative seek starts from: the target asked for when one
// waits, else the frame on the screen.
WatchInfo seek_origin() {
  WatchInfo origin = w.state.shown;
  if (!w.pending) return origin;
  if (w.pending_target.by_frame) {
    origin.frame = w.pending_target.frame;
  } else {
    origin.order = w.pending_target.order;
    origin.row = w.pending_target.row;
  }
  return origin;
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

// Rows forward (or back, when negative) from the seek's origin, carried
// across order positions by the length of each one's pattern.
void seek_rows(int32_t rows) {
  const WatchInfo origin = seek_origin();
  const int32_t orders = kit_play_info(w.play).orders;
  int32_t order = origin.order;
  int32_t row = origin.row + rows;
  while (row < 0 && order > 0) row += kit_play_order_rows(w.play, --order);
  while (row >= 0 && order < orders && row >= kit_play_order_rows(w.play, order))
    row -= kit_play_order_rows(w.play, order++);
  if (row < 0) order = row = 0;
  seek_to(order, row);
}

// One display frame on from an exact held state: the frame loop's turn with
// the kit stepped instead of running.
void step_forward() {
  if (!held() || w.state.at_end || w.pending) return;
  if (!w.state.exact) {
    seek_frame(w.state.shown.frame + 1);
    return;
  }
  show_frame();
  w.state.shown = watch_info_now();
  kit_step(w.play);
  w.state.at_end = song_ended();
  update_title();
  host_frame_held();
}

// At the end Space plays the show again from the start.
void toggle_pause() {
  if (w.state.at_end) {
    w.state.paused = false;
    seek_frame(0);
    return;
  }
  w.state.paused = !w.state.paused;
  kit_pause(w.play, w.state.paused);
  update_title();
}

void act(int key) {
  const WatchInfo now = seek_origin();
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
      // A step back holds the show, at the end too, where playing on would
      // only reach the end again.
      if (held()) {
        w.state.paused = true;
        seek_frame(now.frame - 1);
      }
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

std::vector<std::string> watch_hud_now(double fps, const WatchAudio& audio) {
  return watch_hud_lines(w.state.shown, fps, audio, state_word(), watch_rate_now());
}

WatchAudio watch_kit_audio() {
  const int32_t rate = kit_settings().mix_rate;
  WatchAudio audio;
  audio.latency_ms = rate > 0 ? 1000.0 * kit_output_latency_frames() / rate : 0;
  return audio;
}

void watch_seek_to(int32_t order, int32_t row) { seek_to(order, row); }

int watch_run(const WatchOptions& options, HostConfig config) {
  w = Watch{};
  w.real_time = config.time == KitTime::REAL;
  if (!options.host_draws_hud) config.overlay = draw_overlay;
  host_configure(config);
  show_start_up();
  w.play = kit_current_play();
  const double hz = static_cast<double>(KIT_TIMER_HZ) / kit_get_display_sync();
  seek_begin(std::min<int64_t>(watch_replay_bound(), static_cast<int64_t>(PASS_SECONDS * hz)));
  w.pass_lead = static_cast<int64_t>(std::ceil(PASS_LEAD_SECONDS * hz));
  // Nothing is real in virtual time: the pass runs through first.
  if (!w.real_time)
    while (!seek_pass_run(1000)) {
    }
  w.state.paused = options.paused;
  if (options.start)
    seek_to(options.start_order, options.start_row);
  else if (options.paused)
    seek_frame(0);
  for (;;) {
    while (!w.quit && console_key_waiting()) act(console_read_key());
    if (w.quit) break;
    if (w.pending) {
      // Until the pass reaches the target it runs on while the frame on the
      // screen stays, with the busy sign, and keys still count. Keys read
      // while a landing was shown are read before the next frame.
      if (!land_pending()) {
        w.state.busy = true;
        seek_pass_run(PASS_MS_WAITING);
        host_frame_held();
      }
      continue;
    }
    if (held()) {
      host_frame_held();
      seek_pass_run(PASS_MS_HELD);
      continue;
    }
    show_frame();
    w.state.shown = watch_info_now();
    w.state.exact = !w.real_time;
    update_title();
    host_frame_presented();
    seek_pass_run(PASS_MS_PLAYING);
    if (song_ended()) {
      w.state.at_end = true;
      kit_pause(w.play, true);
      update_title();
    }
  }
  seek_end();
  show_shut_down();
  return 0;
}
