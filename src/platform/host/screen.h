// The screen under the monitor, which each build brings in a folder of its
// own: an SDL window natively (platform/native/), the page's canvas in the browser (platform/web/).
#pragma once

#include "platform/host/monitor.h"

// Each build defines these, and the monitor and the console call them.

// The card entered its first graphics mode and the monitor opens as `kind`:
// a window opens its screen titled `title` (natively, a window that cannot
// be opened ends the program: a message naming SDL's reason on standard
// error, exit status 1). Returns the screen's refresh rate, 0 when unknown
// or offscreen.
double screen_open(MonitorKind kind, const char* title);
// Text mode again: the screen opened as `kind` closes.
void screen_close(MonitorKind kind);

// One frame on the open window: the build's pacing around its present,
// which takes the picture from monitor_capture(). Natively that is at most
// once per display period when vsync does not hold the present back; in the
// browser it sleeps until the page's next animation frame.
void screen_present();

// An offscreen frame was captured and handed on: the browser gives the page
// its event loop now and then, so that it stays responsive.
void screen_offscreen_frame();

// Handles the open window's pending events (keys into the console's queue,
// and natively Alt+Enter, F12, closing, redraws), waiting up to timeout_ms
// for the first one where the build can wait.
void screen_pump_events(int timeout_ms);

// The title changed: a window open now takes it (natively the monitor hands
// it to a window that opens later); the browser's tab takes it at once.
void screen_set_title(const char* title);

// Text was written to the console (the browser lets the page repaint, so
// that loading's progress dots appear as they are printed).
void screen_text_written();

// Defined by the monitor for the screens: the scan-out taken into the
// monitor's view with the overlay drawn over it; an empty picture in text
// mode.
MonitorPicture monitor_capture();
