// The monitor: shows the card's scan-out in an SDL2 window kept at 4:3, or
// captures it offscreen for tests and offline rendering.
#include "platform/host/monitor.h"

#include <SDL.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/base/process_exit.h"
#include "platform/host/console.h"
#include "platform/native/screenshot.h"
#include "platform/pc/card.h"
#include "platform/pc/scanout.h"

namespace {

// The monitor's view: the 4:3 picture every mode is stretched to.
inline constexpr int VIEW_WIDTH = 640;
inline constexpr int VIEW_HEIGHT = 480;

struct Monitor {
  bool open = false;
  bool window = false;
  SDL_Window* win = nullptr;
  SDL_Renderer* ren = nullptr;
  SDL_Texture* tex = nullptr;
  int tex_width = 0;
  int tex_height = 0;
  bool showing = false;  // the texture holds a picture (not text mode)
  std::vector<uint8_t> rgb;
  int view_width = 0;  // the picture rgb holds; 0 before the first one
  int view_height = 0;
  std::string title = "korvane";
  bool pace = false;  // vsync did not hold the last present back
  Uint64 next_due = 0;
  double window_hz = 0;  // the refresh rate of the window's display, 0 when unknown
};

Monitor mon;
MonitorSetup setup;

[[noreturn]] void window_failed(const char* what) {
  std::fprintf(stderr, "%s: cannot open a window for the picture: %s failed: %s\n",
               program_invocation_short_name, what, SDL_GetError());
  process_exit(1);
}

void open_window() {
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) window_failed("starting SDL video");
  const char* driver = SDL_GetCurrentVideoDriver();
  if (monitor_driver_unseen(driver, SDL_getenv("SDL_VIDEODRIVER"))) {
    std::fprintf(stderr,
                 "%s: cannot open a window for the picture: no display found (SDL fell back to its "
                 "invisible '%s' driver; set DISPLAY or WAYLAND_DISPLAY)\n",
                 program_invocation_short_name, driver);
    process_exit(1);
  }
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
  // Twice the mode's size reads well on a desktop that has room for it.
  int scale = 1;
  SDL_DisplayMode desktop;
  if (SDL_GetDesktopDisplayMode(0, &desktop) == 0 && desktop.w >= 2 * VIEW_WIDTH &&
      desktop.h >= 2 * VIEW_HEIGHT + 64)
    scale = 2;
  mon.win =
      SDL_CreateWindow(mon.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, VIEW_WIDTH * scale,
                       VIEW_HEIGHT * scale, SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
  if (!mon.win) window_failed("creating the window");
  mon.ren = SDL_CreateRenderer(mon.win, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
  if (!mon.ren) mon.ren = SDL_CreateRenderer(mon.win, -1, SDL_RENDERER_SOFTWARE);
  if (!mon.ren) window_failed("creating a renderer");
  SDL_RenderSetLogicalSize(mon.ren, VIEW_WIDTH, VIEW_HEIGHT);
  SDL_DisplayMode current;
  const int display = SDL_GetWindowDisplayIndex(mon.win);
  if (display >= 0 && SDL_GetCurrentDisplayMode(display, &current) == 0)
    mon.window_hz = current.refresh_rate > 0 ? current.refresh_rate : 0;
  SDL_StartTextInput();
  SDL_SetRenderDrawColor(mon.ren, 0, 0, 0, 255);
  SDL_RenderClear(mon.ren);
  SDL_RenderPresent(mon.ren);
}

void close_window() {
  if (mon.tex) SDL_DestroyTexture(mon.tex);
  if (mon.ren) SDL_DestroyRenderer(mon.ren);
  if (mon.win) SDL_DestroyWindow(mon.win);
  mon.tex = nullptr;
  mon.ren = nullptr;
  mon.win = nullptr;
  mon.tex_width = mon.tex_height = 0;
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

// Draws the texture (or black in text mode) over the whole 4:3 view.
void redraw() {
  SDL_RenderClear(mon.ren);
  if (mon.showing && mon.tex) SDL_RenderCopy(mon.ren, mon.tex, nullptr, nullptr);
  SDL_RenderPresent(mon.ren);
}

// The scan-out into mon.rgb with the overlay drawn over it; false in text mode.
bool capture(ScanoutSize* size) {
  *size = scanout_size();
  const size_t bytes = size_t{static_cast<uint32_t>(size->width)} * static_cast<uint32_t>(size->height) * 3;
  if (bytes == 0) return false;
  if (mon.rgb.size() < bytes) mon.rgb.resize(bytes);
  scanout_render(mon.rgb.data(), mon.rgb.size());
  if (setup.overlay) setup.overlay(setup.ctx, mon.rgb.data(), size->width, size->height);
  mon.view_width = size->width;
  mon.view_height = size->height;
  return true;
}

void show_in_window() {
  ScanoutSize size;
  mon.showing = capture(&size);
  if (mon.showing) {
    if (!mon.tex || mon.tex_width != size.width || mon.tex_height != size.height) {
      if (mon.tex) SDL_DestroyTexture(mon.tex);
      mon.tex = SDL_CreateTexture(mon.ren, SDL_PIXELFORMAT_RGB24, SDL_TEXTUREACCESS_STREAMING, size.width,
                                  size.height);
      mon.tex_width = size.width;
      mon.tex_height = size.height;
    }
    if (mon.tex) SDL_UpdateTexture(mon.tex, nullptr, mon.rgb.data(), size.width * 3);
  }
  redraw();
}

void show_offscreen() {
  ScanoutSize size;
  mon.showing = capture(&size);
  if (!mon.showing) return;
  if (setup.on_frame) setup.on_frame(setup.ctx, mon.rgb.data(), size.width, size.height);
}

void toggle_fullscreen() {
  const bool full = SDL_GetWindowFlags(mon.win) & SDL_WINDOW_FULLSCREEN_DESKTOP;
  SDL_SetWindowFullscreen(mon.win, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
}

void handle(const SDL_Event& e) {
  switch (e.type) {
    case SDL_QUIT:
      console_push_key(KEY_ESCAPE);
      break;
    case SDL_WINDOWEVENT:
      if (e.window.event == SDL_WINDOWEVENT_CLOSE) console_push_key(KEY_ESCAPE);
      if (e.window.event == SDL_WINDOWEVENT_EXPOSED || e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED)
        redraw();
      break;
    case SDL_KEYDOWN: {
      const SDL_Keycode sym = e.key.keysym.sym;
      const bool enter = sym == SDLK_RETURN || sym == SDLK_KP_ENTER;
      if (enter && (e.key.keysym.mod & KMOD_ALT)) {
        if (!e.key.repeat) toggle_fullscreen();
      } else if (sym == SDLK_ESCAPE) {
        console_push_key(KEY_ESCAPE);
      } else if (enter) {
        console_push_key(KEY_ENTER);
      } else if (sym == SDLK_BACKSPACE) {
        console_push_key(KEY_BACKSPACE);
      } else if (sym == SDLK_TAB) {
        console_push_key(KEY_TAB);
      } else if (sym == SDLK_F12) {
        if (!e.key.repeat) monitor_save_view();
      } else {
        // Keys without a character: what getch() gave after its 0.
        static constexpr struct {
          SDL_Keycode sym;
          int key;
        } EXTENDED[] = {
            {SDLK_HOME, KEY_HOME},   {SDLK_UP, KEY_UP},     {SDLK_LEFT, KEY_LEFT},
            {SDLK_RIGHT, KEY_RIGHT}, {SDLK_DOWN, KEY_DOWN},
        };
        for (const auto& x : EXTENDED)
          if (sym == x.sym) console_push_key(x.key);
      }
      break;
    }
    case SDL_TEXTINPUT:
      for (const char* c = e.text.text; *c; ++c)
        if (*c >= 0x20 && *c < 0x7F) console_push_key(*c);
      break;
    default:
      break;
  }
}

}  // namespace

bool monitor_driver_unseen(const char* driver, const char* requested) {
  if (!driver || (requested && *requested)) return false;
  return std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0;
}

void monitor_mode_changed(bool graphics) {
  if (graphics && !mon.open) {
    mon.window = setup.kind == MonitorKind::WINDOW;
    if (mon.window) open_window();
    mon.open = true;
    mon.pace = false;
  } else if (!graphics && mon.open) {
    if (mon.window) close_window();
    console_text_screen_cleared();
    mon.open = false;
    mon.window = false;
    mon.showing = false;
    mon.view_width = mon.view_height = 0;
  }
}

bool monitor_is_open() { return mon.open; }
bool monitor_is_window() { return mon.open && mon.window; }

bool monitor_pump_events(int timeout_ms) {
  if (!monitor_is_window()) return false;
  SDL_Event e;
  if (timeout_ms > 0) {
    if (!SDL_WaitEventTimeout(&e, timeout_ms)) return true;
    handle(e);
  }
  while (mon.win && SDL_PollEvent(&e)) handle(e);
  return true;
}

void monitor_configure(const MonitorSetup& s) { setup = s; }

void monitor_set_title(const char* title) {
  if (!title || mon.title == title) return;
  mon.title = title;
  if (mon.win) SDL_SetWindowTitle(mon.win, title);
}

bool monitor_save_view(std::string* saved) {
  if (!mon.open || !mon.showing || mon.view_width == 0) {
    std::fprintf(stderr, "%s: no picture on the screen to save\n", program_invocation_short_name);
    return false;
  }
  std::string path, error;
  if (!screenshot_save(setup.screenshot_dir, mon.rgb.data(), mon.view_width, mon.view_height, &path,
                       &error)) {
    std::fprintf(stderr, "%s: can't save the screen: %s\n", program_invocation_short_name, error.c_str());
    return false;
  }
  std::fprintf(stderr, "%s: saved the screen as %s (%dx%d)\n", program_invocation_short_name, path.c_str(),
               mon.view_width, mon.view_height);
  if (saved) *saved = path;
  return true;
}

double monitor_display_hz() {
  if (setup.display_hz > 0) return setup.display_hz;
  return mon.open && mon.window ? mon.window_hz : 0;
}

void monitor_frame() {
  if (!mon.open) return;
  if (!mon.window) {
    show_offscreen();
    return;
  }
  monitor_pump_events(0);
  // When vsync does not block, show at most one frame per display period and
  // let the extra frames go by at once rather than spin on the present.
  const Uint64 now = SDL_GetPerformanceCounter();
  if (mon.pace && now < mon.next_due) return;
  show_in_window();
  const Uint64 done = SDL_GetPerformanceCounter();
  const double freq = static_cast<double>(SDL_GetPerformanceFrequency());
  double hz = monitor_display_hz();
  if (hz <= 0) hz = CARD_FALLBACK_HZ;
  mon.pace = static_cast<double>(done - now) < freq / 1000;  // no wait for vsync
  mon.next_due = now + static_cast<Uint64>(freq / hz);
}
