// The monitor on the emulated card's output: an SDL2 window (4:3, scaled,
// Alt+Enter for fullscreen, vsync) or an offscreen capture into memory.
#pragma once

// It opens when the card enters its first graphics mode, as a window or
// offscreen after host_config().monitor, and closes on text mode. A window
// that cannot be opened ends the program: a message naming SDL's reason on
// standard error, exit status 1.

// One presented frame: the window pumps its events and shows the scan-out
// (at most once per display period when vsync does not hold it back; extra
// calls return at once); offscreen, the scan-out is taken into memory and
// handed to host_config().on_frame. Nothing happens in text mode: the
// monitor is closed then.
void monitor_frame();

// True while the monitor is open (a graphics mode is set).
bool monitor_is_open();
// True while it is an SDL window (its keys feed the console).
bool monitor_is_window();

// Handles pending window events (keys into the console's queue, Alt+Enter,
// closing, redraws); waits up to timeout_ms for the first one. Returns at
// once when no window is open.
void monitor_pump_events(int timeout_ms);

// SDL falls back to drivers that show nothing ("offscreen", "dummy") when no
// display is reachable; the monitor takes one only when SDL_VIDEODRIVER asks
// for it (headless tests do), and otherwise counts it as no window at all.
bool monitor_driver_unseen(const char* driver, const char* requested);
