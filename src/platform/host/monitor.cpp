// The monitor: follows the card's mode switches and takes its scan-out into
// a view, overlay drawn over it, for the build's screen or an offscreen hook.
#include "platform/host/monitor.h"

#include <string>
#include <vector>

#include "platform/host/console.h"
#include "platform/host/screen.h"
#include "platform/pc/scanout.h"

namespace {

struct Monitor {
  bool open = false;
  bool window = false;
  bool showing = false;  // the view holds a picture (not text mode)
  std::vector<uint8_t> rgb;
  int view_width = 0;  // the picture rgb holds; 0 before the first one
  int view_height = 0;
  double screen_hz = 0;  // the refresh rate of the window's screen, 0 when unknown
  std::string title = "korvane";
};

Monitor mon;
MonitorSetup setup;

// The scan-out into mon.rgb with the overlay drawn over it; false in text mode.
bool capture() {
  const ScanoutSize size = scanout_size();
  const size_t bytes = size_t{static_cast<uint32_t>(size.width)} * static_cast<uint32_t>(size.height) * 3;
  if (bytes == 0) return false;
  if (mon.rgb.size() < bytes) mon.rgb.resize(bytes);
  scanout_render(mon.rgb.data(), mon.rgb.size());
  if (setup.overlay) setup.overlay(setup.ctx, mon.rgb.data(), size.width, size.height);
  mon.view_width = size.width;
  mon.view_height = size.height;
  return true;
}

}  // namespace

void monitor_configure(const MonitorSetup& s) { setup = s; }
const MonitorSetup& monitor_setup() { return setup; }

void monitor_mode_changed(bool graphics) {
  if (graphics && !mon.open) {
    mon.window = setup.kind == MonitorKind::WINDOW;
    mon.screen_hz = screen_open(setup.kind, mon.title.c_str());
    mon.open = true;
  } else if (!graphics && mon.open) {
    screen_close(mon.window ? MonitorKind::WINDOW : MonitorKind::OFFSCREEN);
    console_text_screen_cleared();
    mon.open = false;
    mon.window = false;
    mon.showing = false;
    mon.view_width = mon.view_height = 0;
  }
}

double monitor_display_hz() {
  if (setup.display_hz > 0) return setup.display_hz;
  return mon.open && mon.window ? mon.screen_hz : 0;
}

bool monitor_is_open() { return mon.open; }
bool monitor_is_window() { return mon.open && mon.window; }

bool monitor_pump_events(int timeout_ms) {
  if (!monitor_is_window()) return false;
  screen_pump_events(timeout_ms);
  return true;
}

void monitor_set_title(const char* title) {
  if (!title || mon.title == title) return;
  mon.title = title;
  screen_set_title(title);
}

MonitorPicture monitor_picture() {
  if (!mon.open || !mon.showing || mon.view_width == 0) return {};
  return {mon.rgb.data(), mon.view_width, mon.view_height};
}

MonitorPicture monitor_capture() {
  mon.showing = capture();
  return monitor_picture();
}

void monitor_frame() {
  if (!mon.open) return;
  if (!mon.window) {
    const MonitorPicture view = monitor_capture();
    if (view.rgb && setup.on_frame) setup.on_frame(setup.ctx, view.rgb, view.width, view.height);
    screen_offscreen_frame();
    return;
  }
  monitor_pump_events(0);
  screen_present();
}
