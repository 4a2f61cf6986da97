// Start-up, the frame loop and shutdown, in the order the show has always
// run them: everything is loaded in text mode before the screen changes.
#include "show/entry.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "assets/archive.h"
#include "assets/catalogue.h"
#include "display/palette.h"
#include "display/present.h"
#include "display/vbe.h"
#include "effects/scenes.h"
#include "platform/base/process_exit.h"
#include "platform/host/console.h"
#include "show/clock.h"
#include "show/fade.h"
#include "show/music.h"
#include "show/show.h"
#include "show/timeline.h"

namespace {

const char BANNER[] = "korvane - a tessel production - code by morrow";

// Printed on the text screen after the show, without a final line break.
const char CLOSING_TEXT[] =
    "C:\\TESSEL\\MORROW\\1995\\DEMO\\KORVANE.R1\n"
    "\n"
    "http://tessel.example.org/\n"
    "http://www.example.org/groups/tessel/\n"
    "http://morrow.example.org/";

}  // namespace

void show_print_banner() { std::printf("%s\n", BANNER); }

void show_load_data() {
  vbe_open();
  frame_buffers_alloc();
  archive_open();
  load_tables();
  load_images();
}

void show_open_screen() {
  music_configure();
  if (vbe_find_mode(640, 480, 8, 1) == VBE_NO_MODE) {
    std::printf("can't find 640x480x8bpp mode, install vesa2.0 driver (univbe.exe)\n");
    std::fflush(stdout);
    process_exit(1);
  }
  vbe_set_mode(vbe_find_mode(640, 480, 8, 1) & 0xFFFF, 1);
  base_palette_fill();
  vga_set_palette(base_palette, 0, 256);
}

void show_start_music() { music_start(); }

void show_start_up() {
  show_print_banner();
  show_load_data();
  show_open_screen();
  show_start_music();
}

void show_frame() {
  fade_step();
  timeline_step();
  fade_apply();
  lfb_present(PRESENT_SHOW_OFFSET, FRAME_BYTES, target_frame);
}

namespace {

// Free-running: the pace comes from the FrameClock and the song position,
// never from the number of frames drawn.
void frame_loop() {
  int last_position = 0;
  bool stop = false;
  for (;;) {
    if (last_position >= SHOW_END_POSITION) break;
    if (console_key_waiting() && console_read_key() == KEY_ESCAPE) stop = true;
    show_frame();
    host_frame_presented();
    last_position = music_position().order & 0xFF;
    if (stop) break;  // the frame in which Escape was read has been shown
  }
}

}  // namespace

void show_shut_down() {
  music_stop();
  vbe_close();
  console_write(CLOSING_TEXT);
}

void show_rewind() {
  timeline_reset();
  fade_reset();
  effects_reset_state();
  frame_clock_reset();
  for (FrameBuffer* f : {main_frame, spare_frame_b, spare_frame_a})
    if (f) std::memset(f, 0, FRAME_BYTES);
  target_frame = main_frame;
  vga_set_palette(base_palette, 0, 256);
}

int korvane_run(const HostConfig& config) {
  host_configure(config);
  show_start_up();
  frame_loop();
  show_shut_down();
  return 0;
}

int korvane_main() { return korvane_run(HostConfig{}); }
