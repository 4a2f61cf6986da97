// korvane in the browser. Without --render it is the show as `korvane`
// plays it, on the page's canvas and audio, with the keys of `kvtool watch`
// (the page's player: --start ORDER:ROW and --paused open it elsewhere, the
// page's controls seek and read its state through the calls below); with
// --render N [--skip-to ORDER:ROW] (the page's ?render=N&skip=ORDER:ROW) it runs the show in
// virtual time at 60 frames a second, without sound, and reports a digest of
// each of N frames, from the first frame drawn at or after that song
// position: the same frames and digests as `kvtool render --digests`.
#include <emscripten/emscripten.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "display/digest.h"
#include "platform/base/files.h"
#include "platform/host/console.h"
#include "platform/host/host.h"
#include "platform/kit/kit.h"
#include "platform/web/page.h"
#include "player/show_names.h"
#include "player/watch_session.h"
#include "show/entry.h"
#include "show/music.h"
#include "show/timeline.h"

namespace {

// kvtool render's default display rate.
constexpr double RENDER_FPS = 60;

struct Render {
  long frames = 0;  // frames to digest
  bool skip = false;
  int32_t order = 0, row = 0;
  int64_t shown = 0;  // frames presented so far
  long written = 0;   // frames digested
  bool done = false;
  // The time the show takes for a frame (its drawing, the kit's display
  // period, the scan-out), from one hook's end to the next one's start.
  double left_hook_ms = 0;
  int64_t yields_then = 0;
  double frame_ms = 0;
  long timed = 0;
};

// Leaves out the frames across which the page had its event loop.
void time_frame(Render& r) {
  const double now = kv_page_now_ms();
  if (r.written > 0 && monitor_web_offscreen_yields() == r.yields_then) {
    r.frame_ms += now - r.left_hook_ms;
    ++r.timed;
  }
}

void left_hook(Render& r) {
  r.yields_then = monitor_web_offscreen_yields();
  r.left_hook_ms = kv_page_now_ms();
}

void on_frame(void* ctx, const uint8_t* rgb, int width, int height) {
  Render& r = *static_cast<Render*>(ctx);
  const int64_t frame = r.shown++;
  if (r.done) return;
  time_frame(r);
  const SongPosition at = music_position();
  if (r.written == 0 && r.skip && !song_position_reached(at, {r.order, r.row})) return;
  const size_t bytes = static_cast<size_t>(width) * static_cast<size_t>(height) * 3;
  const std::string line = frame_digest_line(frame, at.order, at.row, frame_digest(rgb, bytes));
  kv_page_report(line.c_str());
  if (++r.written >= r.frames) {
    r.done = true;
    // The show reads it at its next frame, as a viewer's key.
    console_push_key(KEY_ESCAPE);
  }
  left_hook(r);
}

[[noreturn]] void usage(const char* why) {
  std::fprintf(stderr,
               "korvane: %s (render=FRAMES takes 1 or more; skip=ORDER:ROW and t=ORDER:ROW, each 0 to 255)\n",
               why);
  std::exit(2);
}

bool parse_position(const char* text, int32_t& order, int32_t& row) {
  SongPosition at{};
  if (!song_position_parse(text, 0, 255, &at)) return false;
  order = at.order;
  row = at.row;
  return true;
}

}  // namespace

// What the page shows a test: the song position the show reads now (order
// x 256 + row) and the audio frames heard since the music started. The
// player's state follows.
// The rate the kit mixes at: the page opens its audio context at it.
extern "C" EMSCRIPTEN_KEEPALIVE int kv_web_mix_rate() { return KIT_MIX_RATE; }

extern "C" EMSCRIPTEN_KEEPALIVE int kv_web_song_position() {
  const SongPosition at = music_position();
  return (at.order & 0xFF) * 256 + (at.row & 0xFF);
}
extern "C" EMSCRIPTEN_KEEPALIVE double kv_web_audio_frames_heard() {
  return static_cast<double>(kit_audio_frames_played());
}

// The player's frame on the screen: order x 256 + row, and its frame index
// (display periods from the start).
extern "C" EMSCRIPTEN_KEEPALIVE int kv_web_shown_position() {
  const WatchInfo& at = watch_state().shown;
  return (at.order & 0xFF) * 256 + (at.row & 0xFF);
}
extern "C" EMSCRIPTEN_KEEPALIVE double kv_web_shown_frame() {
  return static_cast<double>(watch_state().shown.frame);
}
// 1 paused, 2 held at the end, 4 a seek waits (the busy sign), 8 the HUD is on.
extern "C" EMSCRIPTEN_KEEPALIVE int kv_web_player_flags() {
  const WatchState& s = watch_state();
  return (s.paused ? 1 : 0) | (s.at_end ? 2 : 0) | (s.busy ? 4 : 0) | (s.hud ? 8 : 0);
}
// Seeks and steps back carried out: the page times a seek up to the frame
// on which this count moves.
extern "C" EMSCRIPTEN_KEEPALIVE double kv_web_landings() {
  return static_cast<double>(watch_state().landings);
}
extern "C" EMSCRIPTEN_KEEPALIVE void kv_web_seek(int order, int row) { watch_seek_to(order, row); }

// The HUD's lines, drawn by the page over the canvas at the frame rate it
// measured: valid until the next call. The latency is the page's audio
// sink's own, from its context to the listener (negative without a sink);
// what the kit knows as its output's latency is here the queue it mixes
// ahead, which a seek or a stop drops at once, so it is shown as that lead.
extern "C" EMSCRIPTEN_KEEPALIVE const char* kv_web_hud(double fps, double latency_ms) {
  static std::string text;
  text.clear();
  WatchAudio audio = watch_kit_audio();
  if (latency_ms >= 0) {
    audio.lead_ms = audio.latency_ms;
    audio.latency_ms = latency_ms;
  }
  for (const std::string& line : watch_hud_now(fps, audio)) text += line + "\n";
  return text.c_str();
}

// The song's map for the seek bar: "ORDER ROWS" for each order position up
// to the show's end, then "@ ORDER ROW NAME" for each of the timeline's
// scenes, the chapters.
extern "C" EMSCRIPTEN_KEEPALIVE const char* kv_web_song_map() {
  static std::string text;
  text.clear();
  const KitPlayHandle play = kit_current_play();
  if (play == 0) return "";
  const int32_t orders = std::min<int32_t>(kit_play_info(play).orders, SHOW_END_POSITION + 1);
  char line[96];
  for (int32_t order = 0; order < orders; ++order) {
    std::snprintf(line, sizeof line, "%d %d\n", order, kit_play_order_rows(play, order));
    text += line;
  }
  for (const TimelineEntry& e : timeline) {
    if (!e.scene) continue;
    std::snprintf(line, sizeof line, "@ %d %d %s\n", e.position, e.row, show_scene_name(e.scene));
    text += line;
  }
  return text.c_str();
}

int main(int argc, char** argv) {
  static Render render;
  static WatchOptions player;
  // The page shows the HUD and the busy sign over the canvas itself.
  player.host_draws_hud = true;
  // The page fetched kv.dat and kv.xm beside itself; its own folder for them
  // is nothing a viewer could look in.
  data_error_set_place("on the server, beside the page");
  for (int i = 1; i < argc; i += 2) {
    if (std::strcmp(argv[i], "--paused") == 0) {
      player.paused = true;
      --i;
      continue;
    }
    if (i + 1 >= argc) usage("an option without its value");
    if (std::strcmp(argv[i], "--render") == 0) {
      char* end = nullptr;
      render.frames = std::strtol(argv[i + 1], &end, 10);
      if (!*argv[i + 1] || *end || render.frames < 1 || render.frames > 100000000) usage("bad frame count");
    } else if (std::strcmp(argv[i], "--skip-to") == 0) {
      if (!parse_position(argv[i + 1], render.order, render.row)) usage("bad song position");
      render.skip = true;
    } else if (std::strcmp(argv[i], "--start") == 0) {
      if (!parse_position(argv[i + 1], player.start_order, player.start_row)) usage("bad song position");
      player.start = true;
    } else {
      usage("unknown option");
    }
  }
  if (render.frames == 0) {
    if (render.skip) usage("a song position without a frame count");
    // Through exit, not a return: main has slept (Asyncify) and its return
    // would no longer reach the runtime, which tells the page the status.
    std::exit(watch_run(player, HostConfig{}));
  }
  HostConfig config = host_headless(RENDER_FPS);
  config.on_frame = on_frame;
  config.ctx = &render;
  const int status = korvane_run(config);
  if (render.timed > 0)
    std::printf("\nkorvane: %ld frames digested, %.1f us a frame for the show (over %ld frames)\n",
                render.written, 1000 * render.frame_ms / static_cast<double>(render.timed), render.timed);
  if (render.written < render.frames) {
    // On a line of its own, as the message above: the show's closing text
    // may leave the cursor inside a line.
    std::fprintf(stderr, "\nkorvane: the show ended after %ld of %ld frames\n", render.written,
                 render.frames);
    std::exit(1);
  }
  std::exit(status);
}
