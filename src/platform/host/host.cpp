// The run's host configuration and the per-frame hand-over to the monitor
// and, in virtual time, to the kit.
#include "platform/host/host.h"

#include "platform/host/console.h"
#include "platform/host/monitor.h"
#include "platform/kit/kit.h"
#include "platform/pc/card.h"

namespace {
HostConfig config;
}  // namespace

HostConfig host_headless(double display_hz) {
  HostConfig c;
  c.monitor = MonitorKind::OFFSCREEN;
  c.time = KitTime::VIRTUAL;
  c.display_hz = display_hz;
  return c;
}

void host_configure(const HostConfig& c) {
  config = c;
  monitor_configure({c.monitor, c.display_hz, c.on_frame, c.overlay, c.ctx, c.screenshot_dir});
  const bool virtual_time = c.time == KitTime::VIRTUAL;
  console_set_sources(monitor_pump_events, virtual_time);
  card_set_hooks(
      {monitor_mode_changed, host_display_hz, virtual_time || c.monitor == MonitorKind::OFFSCREEN});
  kit_set_host({virtual_time, c.on_audio, c.ctx, host_display_hz});
}

const HostConfig& host_config() { return config; }

double host_display_hz() { return monitor_display_hz(); }

void host_frame_presented() {
  monitor_frame();
  if (config.time == KitTime::VIRTUAL) kit_virtual_advance();
}

void host_frame_held() {
  monitor_frame();
  if (config.time == KitTime::REAL && monitor_is_window()) {
    double hz = host_display_hz();
    if (hz <= 0) hz = CARD_FALLBACK_HZ;
    // Half a period: the monitor shows at most one frame a period, so the
    // held screen still refreshes at the display rate.
    monitor_pump_events(static_cast<int>(500 / hz) + 1);
  }
}
