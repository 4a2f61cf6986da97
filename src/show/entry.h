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

// The parts korvane_run is made of, for a tool that drives the frames itself.
// Start-up: the banner, the data, the screen mode, the music playing; the
// four steps below in that order.
void show_start_up();
void show_print_banner();
// Everything loaded in text mode, before the screen changes: the video
// BIOS's information, the frame buffers, the archive, its tables and the
// pictures (with their progress dots). Failures end the process.
void show_load_data();
// The kit configured for the display, 640x480 with 8 bits set (or the
// message and exit status 1 where the card has no such mode), the base palette.
void show_open_screen();
void show_start_music();
// One frame: the fade and timeline steps at the song position and clock of
// now, the fade applied and the frame presented to the screen (the monitor
// shows it at host_frame_presented).
void show_frame();
// Shutdown: the music stopped, text mode, the closing text.
void show_shut_down();

// The show's state as start-up leaves it before the first frame: timeline
// and fade cursors, scene and effect accumulators, the frame clock, the three
// frame buffers cleared and the base palette set. A replay from the top
// starts here after restarting the music; the timer callback must not run
// meanwhile.
void show_rewind();
