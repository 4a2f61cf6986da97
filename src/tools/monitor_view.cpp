// Window or offscreen capture for the picture-showing kvtool commands.
#include "tools/monitor_view.h"

#include <cstdio>

#include "platform/host/host.h"
#include "tools/png.h"

namespace {

void keep_view(void* ctx, const uint8_t* rgb, int width, int height) {
  MonitorView* view = static_cast<MonitorView*>(ctx);
  view->rgb.assign(rgb, rgb + size_t{static_cast<uint32_t>(width)} * static_cast<uint32_t>(height) * 3);
  view->width = width;
  view->height = height;
}

}  // namespace

void tool_monitor_configure(MonitorView* view) {
  HostConfig host;  // a window in real time
  if (view) {
    host = host_headless();
    host.on_frame = keep_view;
    host.ctx = view;
  }
  host_configure(host);
}

bool monitor_view_write_png(const MonitorView& view, const char* path) {
  if (!png_write(path, view.width, view.height, 3, view.rgb.data())) return false;
  std::printf("wrote %s (%dx%d)\n", path, view.width, view.height);
  return true;
}
