// The monitor on the emulated card's output, one for both builds: it shows
// the scan-out on the build's screen (host/screen.h) or captures it offscreen.
#pragma once

// Everything declared here is defined once, in host/monitor.cpp, for both
// builds. Under it each build defines the screen of host/screen.h: the SDL
// window (4:3, scaled, Alt+Enter for fullscreen, vsync) in platform/native/,
// whose extras (F12's screenshot, the driver check) platform/native/window.h
// declares, and the page's canvas in platform/web/.

#include <cstdint>

enum class MonitorKind { WINDOW, OFFSCREEN };

// How the host sets the monitor up before the first mode switch.
struct MonitorSetup {
  MonitorKind kind = MonitorKind::WINDOW;
  // The display rate in frames per second; 0 takes the window's own refresh rate.
  double display_hz = 0;
  // Offscreen: called with the monitor's view after every presented frame.
  void (*on_frame)(void* ctx, const uint8_t* rgb, int width, int height) = nullptr;
  // Drawn over the view after every scan-out, before it is shown or handed
  // to on_frame: the picture is the monitor's copy, never the card's memory.
  void (*overlay)(void* ctx, uint8_t* rgb, int width, int height) = nullptr;
  void* ctx = nullptr;
  // The folder F12 saves the view into; null for the current one, "" for a
  // start folder that is gone (F12 then refuses to save).
  const char* screenshot_dir = nullptr;
};
void monitor_configure(const MonitorSetup& setup);
// The setup last configured (a screen reads its screenshot folder here).
const MonitorSetup& monitor_setup();

// The card tells the monitor of every mode switch: it opens on the first
// graphics mode and closes on text mode.
void monitor_mode_changed(bool graphics);

// The display rate: the configured one, else the open window's refresh rate,
// else 0 (unknown).
double monitor_display_hz();

// It opens when the card enters its first graphics mode, as a window or
// offscreen as configured, and closes on text mode. A window
// that cannot be opened ends the program: a message naming the reason on
// standard error, exit status 1.

// One presented frame: the window pumps its events and shows the scan-out
// as its build paces it (host/screen.h); offscreen, the scan-out is taken
// into memory and handed to the configured on_frame. Nothing happens in text
// mode: the monitor is closed then.
void monitor_frame();

// True while the monitor is open (a graphics mode is set).
bool monitor_is_open();
// True while it is a window (its keys feed the console).
bool monitor_is_window();

// Handles pending window events (keys into the console's queue, and natively
// Alt+Enter, F12, closing, redraws); waits up to timeout_ms for the first
// one where the build can wait. Returns false at once when no window is open.
bool monitor_pump_events(int timeout_ms);

// The window's title (kept for a window that opens later); in the browser,
// the tab's.
void monitor_set_title(const char* title);

// The last view captured, overlay and all, while a picture is on the screen;
// an empty one (rgb null) otherwise. Valid until the next frame.
struct MonitorPicture {
  const uint8_t* rgb = nullptr;
  int width = 0;
  int height = 0;
};
MonitorPicture monitor_picture();
