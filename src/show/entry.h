// The program entry of the show: start-up, frame loop and shutdown.
#pragma once

#include "platform/host/host.h"

// The song order position at which the show ends.
inline constexpr int SHOW_END_POSITION = 11;

// The show as `korvane` runs it: a window, real time, kv.dat and kv.xm from
// the current directory. Returns the exit status; failures end the process.
int korvane_main();

// The same start-up, loop and shutdown over the machine the configuration
// describes: the offline renderer and the end-to-end tests run it offscreen
// in virtual time, watching every presented frame through the hook.
int korvane_run(const HostConfig& config);
