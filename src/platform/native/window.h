// What the native build's SDL window offers beyond the screen every build
// brings (platform/host/screen.h): the check for SDL's invisible drivers.
#pragma once

// SDL falls back to drivers that show nothing ("offscreen", "dummy") when no
// display is reachable; the monitor takes one only when SDL_VIDEODRIVER asks
// for it (headless tests do), and otherwise counts it as no window at all.
bool monitor_driver_unseen(const char* driver, const char* requested);
