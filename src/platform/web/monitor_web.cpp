// The monitor in the browser: the card's scan-out drawn into the page's
// canvas once per animation frame, or captured offscreen as natively.
#include <cstring>
#include <vector>

#include "platform/host/console.h"
#include "platform/host/monitor.h"
#include "platform/pc/scanout.h"
#include "platform/web/page.h"

#if defined(__wasm_simd128__)
#include <wasm_simd128.h>
#endif

namespace {

// An offscreen run hands the page its event loop this often, so that the
// page stays responsive and shows what it has been told.
constexpr double OFFSCREEN_YIELD_MS = 50;
// Text mode lets the page repaint at most this often (about one frame).
constexpr double TEXT_PAINT_MS = 12;

struct Monitor {
  bool open = false;
  bool window = false;
  double page_hz = 0;  // the page's animation-frame rate when the canvas opened
  double last_yield_ms = 0;
  double last_paint_ms = -1e9;  // when text mode last let the page repaint
  int64_t yields = 0;
  std::vector<uint8_t> rgb;
  std::vector<uint8_t> rgba;
};

Monitor mon;
MonitorSetup setup;

// The scan-out into mon.rgb; false in text mode.
bool capture(ScanoutSize* size) {
  *size = scanout_size();
  const size_t bytes = size_t{static_cast<uint32_t>(size->width)} * static_cast<uint32_t>(size->height) * 3;
  if (bytes == 0) return false;
  if (mon.rgb.size() < bytes) mon.rgb.resize(bytes);
  scanout_render(mon.rgb.data(), mon.rgb.size());
  return true;
}

// The canvas takes four bytes a pixel. Four pixels at a time through one
// byte shuffle where wasm SIMD is on; the plain loop does the rest.
void rgb_to_rgba(const uint8_t* __restrict rgb, uint8_t* __restrict rgba, size_t pixels) {
  size_t i = 0;
#if defined(__wasm_simd128__)
  const v128_t order = wasm_i8x16_make(0, 1, 2, 16, 3, 4, 5, 16, 6, 7, 8, 16, 9, 10, 11, 16);
  const v128_t alpha = wasm_i32x4_splat(static_cast<int32_t>(0xFF000000u));
  // Each load reads 16 bytes of which 12 are used: stop while 4 remain.
  for (; i + 6 <= pixels; i += 4) {
    const v128_t in = wasm_v128_load(rgb + 3 * i);
    wasm_v128_store(rgba + 4 * i, wasm_v128_or(wasm_i8x16_swizzle(in, order), alpha));
  }
#endif
  for (; i < pixels; ++i) {
    rgba[4 * i] = rgb[3 * i];
    rgba[4 * i + 1] = rgb[3 * i + 1];
    rgba[4 * i + 2] = rgb[3 * i + 2];
    rgba[4 * i + 3] = 0xFF;
  }
}

void show_in_canvas() {
  ScanoutSize size;
  if (!capture(&size)) return;
  const size_t pixels = size_t{static_cast<uint32_t>(size.width)} * static_cast<uint32_t>(size.height);
  if (mon.rgba.size() < 4 * pixels) mon.rgba.resize(4 * pixels);
  rgb_to_rgba(mon.rgb.data(), mon.rgba.data(), pixels);
  kv_page_show(mon.rgba.data(), size.width, size.height);
}

void show_offscreen() {
  ScanoutSize size;
  if (capture(&size) && setup.on_frame) setup.on_frame(setup.ctx, mon.rgb.data(), size.width, size.height);
  const double now = kv_page_now_ms();
  if (now - mon.last_yield_ms >= OFFSCREEN_YIELD_MS) {
    kv_page_yield();
    ++mon.yields;
    mon.last_yield_ms = kv_page_now_ms();
  }
}

}  // namespace

void monitor_configure(const MonitorSetup& s) { setup = s; }

int64_t monitor_web_offscreen_yields() { return mon.yields; }

// A repaint costs the rest of an animation frame, so text written faster
// than the display rate waits for the next one: the dots still appear one
// by one while a slow picture's dot is shown at once.
void monitor_web_text_written() {
  if (mon.open) return;
  const double now = kv_page_now_ms();
  if (now - mon.last_paint_ms < TEXT_PAINT_MS) return;
  kv_page_next_frame();
  mon.last_paint_ms = kv_page_now_ms();
}

void monitor_mode_changed(bool graphics) {
  if (graphics && !mon.open) {
    mon.window = setup.kind == MonitorKind::WINDOW;
    if (mon.window) {
      mon.page_hz = kv_page_display_hz();
      kv_page_screen(1);
    }
    mon.open = true;
    mon.last_yield_ms = kv_page_now_ms();
  } else if (!graphics && mon.open) {
    if (mon.window) kv_page_screen(0);
    console_text_screen_cleared();
    mon.open = false;
    mon.window = false;
  }
}

double monitor_display_hz() {
  if (setup.display_hz > 0) return setup.display_hz;
  return mon.open && mon.window ? mon.page_hz : 0;
}

bool monitor_is_open() { return mon.open; }
bool monitor_is_window() { return mon.open && mon.window; }

// The page's keys arrive between frames; nothing here can wait for one, as
// the page has a single thread: a wait would hold the very events it waits
// for. The show only reads a key it has been told is waiting.
bool monitor_pump_events(int) {
  if (!monitor_is_window()) return false;
  for (int key = kv_page_next_key(); key >= 0; key = kv_page_next_key()) console_push_key(key);
  return true;
}

void monitor_set_title(const char* title) { kv_page_title(title); }

// There are no invisible video drivers to refuse in the browser.
bool monitor_driver_unseen(const char*, const char*) { return false; }

// Presents one frame, then sleeps until the page's next animation frame;
// the audio is brought up to date on both sides of the sleep, so that the
// frame after it reads the song position and clock of that moment.
void monitor_frame() {
  if (!mon.open) return;
  if (!mon.window) {
    show_offscreen();
    return;
  }
  monitor_pump_events(0);
  show_in_canvas();
  audio_web_pump();
  kv_page_next_frame();
  audio_web_pump();
}
