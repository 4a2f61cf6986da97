// kvtool alt: the alternative output layer at work, a 320x200 true-colour
// animation shown through a mode picked from the console menu.
#include <cstdio>
#include <string>

#include "display/output.h"
#include "display/vbe.h"
#include "platform/host/console.h"
#include "platform/host/host.h"
#include "show/show.h"
#include "tools/alt_animation.h"
#include "tools/cli/commands.h"
#include "tools/data_folder.h"
#include "tools/monitor_view.h"

namespace {

// Without --frames, a --png run stops after this many.
inline constexpr long DEFAULT_PNG_FRAMES = 50;

const char* const CHOICE_NAMES[OUTPUT_CHOICES] = {
    "320x240x16 banked",
    "320x240x15 with a linear frame buffer",
    "320x240x16 with a linear frame buffer",
    "320x240x24 with a linear frame buffer",
    "320x480 colour",
    "320x240 grey",
    "320x240 3-3-2 colour",
};

// The modes that wait for the retrace themselves are the two that flip pages.
bool paces_itself(int choice) { return choice == OUTPUT_GRAY || choice == OUTPUT_RGB332; }

}  // namespace

int cmd_alt(const ToolArgs& args) {
  // commands.cpp gives --choice the range 1 to 7, the length of the menu.
  static_assert(OUTPUT_CHOICES == 7);
  const long choice = static_cast<long>(tool_number(args, "--choice", 0));
  const char* png = tool_text(args, "--png");
  const long frames = static_cast<long>(tool_number(args, "--frames", png ? DEFAULT_PNG_FRAMES : 0));
  // The animation reads its pictures from kv.dat alone.
  static constexpr const char* ALT_FILES[] = {"kv.dat"};
  std::string png_path = png ? png : "";
  if (!tool_enter_show_data("kvtool alt", {&png_path}, ALT_FILES)) return 1;

  vbe_open();
  output_probe_modes();
  frame_buffers_alloc();
  // Its blocks live until the program ends, as the show's do.
  static AltAnimation anim = {};
  alt_animation_load(&anim);  // the loading dots
  std::printf("\n");

  // The choice is made in text mode, from the terminal, before any window opens.
  if (choice != 0) {
    if (!output_choice_offered(static_cast<int>(choice))) {
      std::fprintf(stderr, "kvtool alt: this card has no %s mode (choice %ld)\n", CHOICE_NAMES[choice - 1],
                   choice);
      return 1;
    }
    output_choice = static_cast<uint8_t>(choice);
  } else {
    output_menu();
    std::printf("\n");
  }
  std::fflush(stdout);

  MonitorView view;
  tool_monitor_configure(png ? &view : nullptr);
  output_init();

  for (long t = 0; frames == 0 || t < frames; ++t) {
    alt_animation_draw(&anim, static_cast<uint32_t>(t));
    // One frame a display period, as the page-flipping modes do by themselves.
    if (!png && !paces_itself(output_choice)) vga_wait_retrace();
    output_present();
    host_frame_presented();
    bool escape = false;
    while (!png && console_key_waiting()) escape = escape || console_read_key() == KEY_ESCAPE;
    if (escape) break;
  }
  vbe_close();
  if (!png) return 0;
  return monitor_view_write_png(view, png_path.c_str()) ? 0 : 1;
}
