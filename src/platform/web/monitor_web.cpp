// The monitor's screen in the browser: the view drawn into the page's canvas
// once per animation frame, and the page's turns while the show runs offscreen.
#include <vector>

#include "platform/host/console.h"
#include "platform/host/screen.h"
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

struct Canvas {
  double last_yield_ms = 0;
  double last_paint_ms = -1e9;  // when text mode last let the page repaint
  int64_t yields = 0;
  std::vector<uint8_t> rgba;
};

Canvas canvas;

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
  const MonitorPicture view = monitor_capture();
  if (!view.rgb) return;
  const size_t pixels = size_t{static_cast<uint32_t>(view.width)} * static_cast<uint32_t>(view.height);
  if (canvas.rgba.size() < 4 * pixels) canvas.rgba.resize(4 * pixels);
  rgb_to_rgba(view.rgb, canvas.rgba.data(), pixels);
  kv_page_show(canvas.rgba.data(), view.width, view.height);
}

}  // namespace

int64_t monitor_web_offscreen_yields() { return canvas.yields; }

// An offscreen run's first turn comes OFFSCREEN_YIELD_MS after the mode set.
double screen_open(MonitorKind kind, const char* /*title*/) {
  double hz = 0;
  if (kind == MonitorKind::WINDOW) {
    hz = kv_page_display_hz();
    kv_page_screen(1);
  }
  canvas.last_yield_ms = kv_page_now_ms();
  return hz;
}

void screen_close(MonitorKind kind) {
  if (kind == MonitorKind::WINDOW) kv_page_screen(0);
}

void screen_offscreen_frame() {
  const double now = kv_page_now_ms();
  if (now - canvas.last_yield_ms >= OFFSCREEN_YIELD_MS) {
    kv_page_yield();
    ++canvas.yields;
    canvas.last_yield_ms = kv_page_now_ms();
  }
}

// A repaint costs the rest of an animation frame, so text written faster
// than the display rate waits for the next one: the dots still appear one
// by one while a slow picture's dot is shown at once.
void screen_text_written() {
  if (monitor_is_open()) return;
  const double now = kv_page_now_ms();
  if (now - canvas.last_paint_ms < TEXT_PAINT_MS) return;
  kv_page_next_frame();
  canvas.last_paint_ms = kv_page_now_ms();
}

// The page's keys arrive between frames; nothing here can wait for one, as
// the page has a single thread: a wait would hold the very events it waits
// for. The show only reads a key it has been told is waiting.
void screen_pump_events(int) {
  for (int key = kv_page_next_key(); key >= 0; key = kv_page_next_key()) console_push_key(key);
}

void screen_set_title(const char* title) { kv_page_title(title); }

// Presents one frame, then sleeps until the page's next animation frame;
// the audio is brought up to date on both sides of the sleep, so that the
// frame after it reads the song position and clock of that moment.
void screen_present() {
  show_in_canvas();
  audio_web_pump();
  kv_page_next_frame();
  audio_web_pump();
}
