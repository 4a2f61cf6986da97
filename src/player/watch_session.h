// The player of kvtool watch and the page: the show as korvane plays it, in a
// frame loop of its own that can hold, seek, step, lay a heads-up display
// over the view and name the song position in the window's title.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/host/host.h"
#include "player/watch_hud.h"

struct WatchOptions {
  bool start = false;  // open at start_order:start_row (the first frame drawn there)
  int32_t start_order = 0;
  int32_t start_row = 0;
  bool paused = false;  // open held
  // The host draws the heads-up display and the busy sign itself, over its
  // own screen (the page, from watch_hud_now and watch_state): nothing is
  // drawn into the monitor's view.
  bool host_draws_hud = false;
};

// What the watch has on the screen and how it stands.
struct WatchState {
  WatchInfo shown;       // the frame on the screen, as it was drawn
  bool paused = false;   // held by Space or --paused
  bool at_end = false;   // held on the show's last frame
  bool hud = false;      // the heads-up display is drawn
  bool exact = false;    // the state is the one a headless render has at that frame
  int64_t replays = 0;   // replays from the top: only for targets the seek pass does not reach
  int64_t landings = 0;  // seeks and steps back carried out (keys pressed together count once)
  bool busy = false;     // a seek waits for the seek pass to reach its target
  std::string title;
};

// Runs the show over the configured machine (a window in real time for
// kvtool watch; offscreen in virtual time for the tests) with the watch's
// keys read from the console: Space, Left, Right, Up, Down, Home, '.', ',',
// Tab and Escape. Seek keys read together make one seek, to where the last
// of them leads. Returns the exit status.
int watch_run(const WatchOptions& options, HostConfig config);

// The watch's state, for a hook called from inside watch_run.
const WatchState& watch_state();

// The heads-up display's lines for the frame on the screen, at a frame rate
// the caller measured: a host that draws them itself (the page) asks here,
// with its audio output's own delays.
std::vector<std::string> watch_hud_now(double fps, const WatchAudio& audio);

// The delays of the kit's audio output as the kit knows them: the latency is
// what the device held ahead of the listener at its last pull.
WatchAudio watch_kit_audio();

// Asks for a seek to the first frame at order:row, as Left and Right do (a
// later ask or seek key wins): for a host's own controls, between frames.
void watch_seek_to(int32_t order, int32_t row);
