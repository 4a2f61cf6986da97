// How this run's machine is put together: a window or an offscreen monitor,
// real or virtual time. Chosen once at start-up, before anything else runs.
#pragma once

#include <cstdint>

#include "platform/host/monitor.h"

enum class KitTime { REAL, VIRTUAL };

struct HostConfig {
  MonitorKind monitor = MonitorKind::WINDOW;
  KitTime time = KitTime::REAL;
  // The display rate in frames per second; 0 takes the window's own refresh
  // rate (the kit falls back to 70 Hz when that cannot be known).
  double display_hz = 0;
  // Called after every presented frame with the monitor's view: RGB bytes,
  // width x height. The hook may inject keys through the console.
  void (*on_frame)(void* ctx, const uint8_t* rgb, int width, int height) = nullptr;
  // Virtual time only: every mixed audio frame, 44100 Hz interleaved stereo
  // int16; null discards them.
  void (*on_audio)(void* ctx, const int16_t* samples, int frames) = nullptr;
  // Drawn by the monitor over its view of every frame (a heads-up display),
  // never into the card's memory.
  void (*overlay)(void* ctx, uint8_t* rgb, int width, int height) = nullptr;
  void* ctx = nullptr;
  // Where F12 saves the monitor's view; null for the current folder, "" for a
  // start folder that is gone, which F12 refuses rather than save elsewhere.
  // A plain pointer that outlives the run keeps the configuration trivially
  // destructible: the browser build's Asyncify cannot sleep through a call
  // whose frame has destructors to run (exceptions make it an indirect call).
  const char* screenshot_dir = nullptr;
};

// The headless machine of the offline renderer, the benchmarks and the
// tests: the offscreen monitor in virtual time at display_hz (0: 70 Hz).
HostConfig host_headless(double display_hz = 0);

// Sets the machine up: the monitor, the console's key sources, the card's
// mode listener and retrace clock, and the kit's kind of time. The parts
// below never call up into the host; everything they need arrives here.
void host_configure(const HostConfig& config);
const HostConfig& host_config();

// The display rate the kit should measure: the configured rate, else the
// window's, else 0 (unknown).
double host_display_hz();

// The frame loop calls this once per frame, after the frame is presented: the
// monitor shows (or captures) the screen and, in virtual time, the kit
// advances by exactly one display period.
void host_frame_presented();

// The frame loop is held (paused): the monitor shows the screen as it stands
// again, overlay redrawn, and time does not move on. In real time the call
// then waits up to half a display period for the window's input, so that a
// held loop neither spins nor keeps a key waiting.
void host_frame_held();
