// The monitor on the emulated card's output: an SDL2 window (4:3, scaled,
// Alt+Enter for fullscreen, vsync) or an offscreen capture into memory.
#pragma once

#include <cstdint>
#include <string>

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

// The card tells the monitor of every mode switch: it opens on the first
// graphics mode and closes on text mode.
void monitor_mode_changed(bool graphics);

// The display rate: the configured one, else the open window's refresh rate,
// else 0 (unknown).
double monitor_display_hz();

// It opens when the card enters its first graphics mode, as a window or
// offscreen as configured, and closes on text mode. A window
// that cannot be opened ends the program: a message naming SDL's reason on
// standard error, exit status 1.

// One presented frame: the window pumps its events and shows the scan-out
// (at most once per display period when vsync does not hold it back; extra
// calls return at once); offscreen, the scan-out is taken into memory and
// handed to the configured on_frame. Nothing happens in text mode: the
// monitor is closed then.
void monitor_frame();

// True while the monitor is open (a graphics mode is set).
bool monitor_is_open();
// True while it is an SDL window (its keys feed the console).
bool monitor_is_window();

// Handles pending window events (keys into the console's queue, Alt+Enter,
// F12, closing, redraws); waits up to timeout_ms for the first one. Returns
// false at once when no window is open.
bool monitor_pump_events(int timeout_ms);

// The window's title (kept for a window that opens later).
void monitor_set_title(const char* title);

// What F12 does: the last view shown, overlay and all, saved as
// korvane_0001.png (the first free number) in the screenshot folder, and a
// line on the error output saying where or why not. False when nothing is
// on the screen or the file could not be written; *saved names the file.
bool monitor_save_view(std::string* saved = nullptr);

// SDL falls back to drivers that show nothing ("offscreen", "dummy") when no
// display is reachable; the monitor takes one only when SDL_VIDEODRIVER asks
// for it (headless tests do), and otherwise counts it as no window at all.
bool monitor_driver_unseen(const char* driver, const char* requested);
