// kvtool screen-test: a test picture through the show's own path (mode
// search and set, grey ramp, presentation), in the window or to a PNG file.
#include <cstdio>
#include <cstring>
#include <vector>

#include "display/palette.h"
#include "display/present.h"
#include "display/vbe.h"
#include "platform/host/console.h"
#include "platform/host/monitor.h"
#include "tools/commands.h"
#include "tools/monitor_view.h"

namespace {

inline constexpr int TEST_WIDTH = 640;
inline constexpr int TEST_HEIGHT = 400;
inline constexpr int GRID = 40;
// The lower half: all 256 levels as 8 rows of 32 patches of 20 x 25 pixels.
inline constexpr int PATCH_WIDTH = 20;
inline constexpr int PATCH_HEIGHT = 25;
inline constexpr int PATCHES_PER_ROW = 32;

// Upper half: a left-to-right ramp under a white grid; lower half: every
// grey level once; a white border round the whole frame shows its placement.
void make_test_frame(uint8_t* frame) {
  for (int y = 0; y < TEST_HEIGHT / 2; ++y) {
    uint8_t* row = frame + y * TEST_WIDTH;
    for (int x = 0; x < TEST_WIDTH; ++x) row[x] = static_cast<uint8_t>(x * 255 / (TEST_WIDTH - 1));
    for (int x = 0; x < TEST_WIDTH; x += GRID) row[x] = 255;
    if (y % GRID == 0) std::memset(row, 255, TEST_WIDTH);
  }
  for (int y = TEST_HEIGHT / 2; y < TEST_HEIGHT; ++y) {
    uint8_t* row = frame + y * TEST_WIDTH;
    const int band = (y - TEST_HEIGHT / 2) / PATCH_HEIGHT;
    for (int x = 0; x < TEST_WIDTH; ++x)
      row[x] = static_cast<uint8_t>(band * PATCHES_PER_ROW + x / PATCH_WIDTH);
  }
  std::memset(frame, 255, TEST_WIDTH);
  std::memset(frame + (TEST_HEIGHT - 1) * TEST_WIDTH, 255, TEST_WIDTH);
  for (int y = 0; y < TEST_HEIGHT; ++y) frame[y * TEST_WIDTH] = frame[y * TEST_WIDTH + TEST_WIDTH - 1] = 255;
}

}  // namespace

int cmd_screen_test(const ToolArgs& args) {
  const char* png = tool_text(args, "--png");
  MonitorView view;
  tool_monitor_configure(png ? &view : nullptr);

  vbe_open();
  const uint16_t mode = vbe_find_mode(640, 480, 8, 1);
  if (mode == VBE_NO_MODE) {
    std::fprintf(stderr, "kvtool screen-test: the card has no 640x480x8 mode with a linear frame buffer\n");
    return 1;
  }
  vbe_set_mode(mode, 1);
  uint8_t ramp[768];
  for (int i = 0; i < 768; ++i) ramp[i] = static_cast<uint8_t>((i / 3) >> 2);
  vga_set_palette(ramp, 0, 256);
  std::vector<uint8_t> frame(size_t{TEST_WIDTH} * TEST_HEIGHT);
  make_test_frame(frame.data());
  lfb_present(PRESENT_SHOW_OFFSET, static_cast<uint32_t>(frame.size()), frame.data());
  monitor_frame();

  if (!png) {
    std::printf("showing the test picture; Escape or closing the window ends\n");
    while (console_read_key() != KEY_ESCAPE) monitor_frame();
    vbe_close();
    return 0;
  }
  vbe_close();
  return monitor_view_write_png(view, png) ? 0 : 1;
}
