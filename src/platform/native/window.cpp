// The native monitor's screen: the view in an SDL2 window kept at 4:3,
// scaled, with Alt+Enter for fullscreen, vsync, keys and F12.
#include "platform/native/window.h"

#include <SDL.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/base/process_exit.h"
#include "platform/host/console.h"
#include "platform/host/screen.h"
#include "platform/native/screenshot.h"
#include "platform/pc/card.h"

namespace {

// The monitor's view: the 4:3 picture every mode is stretched to.
inline constexpr int VIEW_WIDTH = 640;
inline constexpr int VIEW_HEIGHT = 480;

struct Window {
  SDL_Window* win = nullptr;
  SDL_Renderer* ren = nullptr;
  SDL_Texture* tex = nullptr;
  int tex_width = 0;
  int tex_height = 0;
  bool showing = false;  // the texture holds a picture (not text mode)
  bool pace = false;     // vsync did not hold the last present back
  Uint64 next_due = 0;
};

Window screen;

[[noreturn]] void window_failed(const char* what) {
  std::fprintf(stderr, "%s: cannot open a window for the picture: %s failed: %s\n",
               program_invocation_short_name, what, SDL_GetError());
  process_exit(1);
}

// Returns the refresh rate of the window's display, 0 when unknown.
double open_window(const char* title) {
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
  screen.win = SDL_CreateWindow(title, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, VIEW_WIDTH * scale,
                                VIEW_HEIGHT * scale, SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
  if (!screen.win) window_failed("creating the window");
  screen.ren = SDL_CreateRenderer(screen.win, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
  if (!screen.ren) screen.ren = SDL_CreateRenderer(screen.win, -1, SDL_RENDERER_SOFTWARE);
  if (!screen.ren) window_failed("creating a renderer");
  SDL_RenderSetLogicalSize(screen.ren, VIEW_WIDTH, VIEW_HEIGHT);
  double hz = 0;
  SDL_DisplayMode current;
  const int display = SDL_GetWindowDisplayIndex(screen.win);
  if (display >= 0 && SDL_GetCurrentDisplayMode(display, &current) == 0)
    hz = current.refresh_rate > 0 ? current.refresh_rate : 0;
  SDL_StartTextInput();
  SDL_SetRenderDrawColor(screen.ren, 0, 0, 0, 255);
  SDL_RenderClear(screen.ren);
  SDL_RenderPresent(screen.ren);
  screen.pace = false;
  return hz;
}

void close_window() {
  if (screen.tex) SDL_DestroyTexture(screen.tex);
  if (screen.ren) SDL_DestroyRenderer(screen.ren);
  if (screen.win) SDL_DestroyWindow(screen.win);
  screen.tex = nullptr;
  screen.ren = nullptr;
  screen.win = nullptr;
  screen.tex_width = screen.tex_height = 0;
  screen.showing = false;
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

// Draws the texture (or black in text mode) over the whole 4:3 view.
void redraw() {
  SDL_RenderClear(screen.ren);
  if (screen.showing && screen.tex) SDL_RenderCopy(screen.ren, screen.tex, nullptr, nullptr);
  SDL_RenderPresent(screen.ren);
}

void show_in_window() {
  const MonitorPicture view = monitor_capture();
  screen.showing = view.rgb != nullptr;
  if (screen.showing) {
    if (!screen.tex || screen.tex_width != view.width || screen.tex_height != view.height) {
      if (screen.tex) SDL_DestroyTexture(screen.tex);
      screen.tex = SDL_CreateTexture(screen.ren, SDL_PIXELFORMAT_RGB24, SDL_TEXTUREACCESS_STREAMING,
                                     view.width, view.height);
      screen.tex_width = view.width;
      screen.tex_height = view.height;
    }
    if (screen.tex) SDL_UpdateTexture(screen.tex, nullptr, view.rgb, view.width * 3);
  }
  redraw();
}

void toggle_fullscreen() {
  const bool full = SDL_GetWindowFlags(screen.win) & SDL_WINDOW_FULLSCREEN_DESKTOP;
  SDL_SetWindowFullscreen(screen.win, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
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

double screen_open(MonitorKind kind, const char* title) {
  return kind == MonitorKind::WINDOW ? open_window(title) : 0;
}

void screen_close(MonitorKind kind) {
  if (kind == MonitorKind::WINDOW) close_window();
}

void screen_pump_events(int timeout_ms) {
  SDL_Event e;
  if (timeout_ms > 0) {
    if (!SDL_WaitEventTimeout(&e, timeout_ms)) return;
    handle(e);
  }
  while (screen.win && SDL_PollEvent(&e)) handle(e);
}

void screen_set_title(const char* title) {
  if (screen.win) SDL_SetWindowTitle(screen.win, title);
}

// Offscreen frames go by as fast as they come; the terminal is the console.
void screen_offscreen_frame() {}
void screen_text_written() {}

void screen_present() {
  // When vsync does not block, show at most one frame per display period and
  // let the extra frames go by at once rather than spin on the present.
  const Uint64 now = SDL_GetPerformanceCounter();
  if (screen.pace && now < screen.next_due) return;
  show_in_window();
  const Uint64 done = SDL_GetPerformanceCounter();
  const double freq = static_cast<double>(SDL_GetPerformanceFrequency());
  double hz = monitor_display_hz();
  if (hz <= 0) hz = CARD_FALLBACK_HZ;
  screen.pace = static_cast<double>(done - now) < freq / 1000;  // no wait for vsync
  screen.next_due = now + static_cast<Uint64>(freq / hz);
}
