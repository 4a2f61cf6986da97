// The monitor of a kvtool command that shows pictures: a window in real
// time, or offscreen in virtual time keeping the last view for a PNG.
#pragma once

#include <cstdint>
#include <vector>

struct MonitorView {
  std::vector<uint8_t> rgb;  // width x height RGB bytes
  int width = 0;
  int height = 0;
};

// Configures the host before the first mode set: offscreen, keeping every
// presented view in *view, when view is given; otherwise a window.
void tool_monitor_configure(MonitorView* view);

// Writes the kept view to path and says so on stdout; false on failure.
bool monitor_view_write_png(const MonitorView& view, const char* path);
