// The run's host configuration and the per-frame hand-over to the monitor
// and, in virtual time, to the kit.
#include "platform/host.h"

#include "platform/kit.h"
#include "platform/monitor.h"

namespace {
HostConfig config;
double window_hz = 0;
}  // namespace

HostConfig host_headless(double display_hz) {
  HostConfig c;
  c.monitor = MonitorKind::OFFSCREEN;
  c.time = KitTime::VIRTUAL;
  c.display_hz = display_hz;
  return c;
}

void host_configure(const HostConfig& c) { config = c; }
const HostConfig& host_config() { return config; }
void host_note_display_hz(double hz) { window_hz = hz; }

double host_display_hz() {
  if (config.display_hz > 0) return config.display_hz;
  return window_hz;
}

void host_frame_presented() {
  monitor_frame();
  if (config.time == KitTime::VIRTUAL) kit_virtual_advance();
}
