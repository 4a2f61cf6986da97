// The output layer's control flow: which hi-colour modes exist, the console
// menu, setting the chosen mode up and handing each frame to its presenter.
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <string_view>

#include "display/output.h"
#include "display/present.h"
#include "display/vbe.h"
#include "platform/base/process_exit.h"
#include "platform/host/console.h"
#include "show/show.h"

uint16_t output_slots[OUTPUT_VBE_CHOICES] = {VBE_NO_MODE, VBE_NO_MODE, VBE_NO_MODE, VBE_NO_MODE};
uint8_t output_choice = 0;
uint16_t bank_step = 1;

namespace {

// The four hi-colour searches in menu order: width, height, depth, red,
// green and blue mask sizes, linear frame buffer required.
struct ModeProbe {
  uint16_t width, height;
  uint8_t bpp, red, green, blue, need_lfb;
};
const ModeProbe PROBES[OUTPUT_VBE_CHOICES] = {
    {320, 240, 16, 5, 6, 5, 0},
    {320, 240, 15, 5, 5, 5, 1},
    {320, 240, 16, 5, 6, 5, 1},
    {320, 240, 24, 8, 8, 8, 1},
};

// Where the 200 frame rows start in the 240-row hi-colour modes.
inline constexpr uint32_t CENTRE_16 = 20 * 640;
inline constexpr uint32_t CENTRE_24 = 20 * 960;
inline constexpr uint32_t FRAME_PIXELS = 64000;

inline constexpr int MODE_INFO_GRANULARITY = 4;  // window granularity in KiB
inline constexpr uint16_t WINDOW_KIB = 64;

// The tick in UTF-8 (U+221A, the glyph code page 437 shows for byte FBh).
const char TICK_UTF8[] = "\xE2\x88\x9A";
const char TICK_CP437[] = "\xFB";

bool names_utf8(const char* locale) {
  std::string_view s(locale);
  auto has = [&](const char* what) {
    const size_t n = std::strlen(what);
    for (size_t i = 0; i + n <= s.size(); ++i) {
      size_t k = 0;
      while (k < n && std::tolower(static_cast<unsigned char>(s[i + k])) == what[k]) ++k;
      if (k == n) return true;
    }
    return false;
  };
  return has("utf-8") || has("utf8");
}

// The banked mode's window steps by its granularity; 64 KiB of video memory
// take 64 / granularity steps. A granularity that does not divide the
// window's 64 KiB cannot be stepped evenly and counts as a mode that cannot
// be set up.
uint8_t init_banked() {
  const uint16_t mode = output_slots[OUTPUT_BANKED_16 - 1];
  vbe_read_mode_info(mode);
  const uint16_t granularity = vbe_field16(vbe_mode_info.bytes, MODE_INFO_GRANULARITY);
  if (granularity == 0 || granularity > WINDOW_KIB || WINDOW_KIB % granularity != 0) return 1;
  bank_step = static_cast<uint16_t>(WINDOW_KIB / granularity);
  return vbe_set_mode(mode, 0);
}

}  // namespace

void output_probe_modes() {
  for (int i = 0; i < OUTPUT_VBE_CHOICES; ++i) {
    const ModeProbe& p = PROBES[i];
    output_slots[i] = vbe_find_mode_masks(p.width, p.height, p.bpp, p.red, p.green, p.blue, p.need_lfb);
  }
}

bool output_choice_offered(int choice) {
  if (choice >= 1 && choice <= OUTPUT_VBE_CHOICES) return output_slots[choice - 1] != VBE_NO_MODE;
  return choice > OUTPUT_VBE_CHOICES && choice <= OUTPUT_CHOICES;
}

const char* output_tick_mark() {
  // The first of these that is set decides, as for the C library.
  const char* locale = nullptr;
  for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    const char* v = std::getenv(name);
    if (v && *v) {
      locale = v;
      break;
    }
  }
  return locale && names_utf8(locale) ? TICK_UTF8 : TICK_CP437;
}

void output_menu() {
  const char* tick = output_tick_mark();
  auto mark = [tick](int choice) { return output_choice_offered(choice) ? tick : "x"; };
  std::printf("= vesa2o banked modes supported:\n");
  std::printf("1 .. 320x240x16b %s\n", mark(1));
  std::printf("= vesa2o lfb modes supported:\n");
  std::printf("2 .. 320x240x15b %s\n", mark(2));
  std::printf("3 .. 320x240x16b %s\n", mark(3));
  std::printf("4 .. 320x240x24b %s\n", mark(4));
  std::printf("= 256 colors modes supported:\n");
  std::printf("5 ... 320x480xcolor ");
  std::printf("6 ... 320x240xgray ");
  std::printf("7 ... 320x240xugly_color ");
  std::fflush(stdout);  // the last line has no end, and the keys come next
  for (;;) {
    const int key = console_read_key();
    if (key == KEY_ESCAPE) process_exit(1);
    if (key >= '1' && key <= '0' + OUTPUT_CHOICES && output_choice_offered(key - '0')) {
      output_choice = static_cast<uint8_t>(key - '0');
      return;
    }
  }
}

void output_init() {
  uint8_t status = 1;
  if (output_choice_offered(output_choice)) {
    switch (output_choice) {
      case OUTPUT_BANKED_16:
        status = init_banked();
        break;
      case OUTPUT_LFB_15:
      case OUTPUT_LFB_16:
      case OUTPUT_LFB_24:
        status = vbe_set_mode(output_slots[output_choice - 1], 1);
        break;
      case OUTPUT_COLOR480:
        status = planar_init_color480();
        break;
      case OUTPUT_GRAY:
        status = planar_init_gray();
        break;
      case OUTPUT_RGB332:
        status = planar_init_rgb332();
        break;
      default:
        break;
    }
  }
  if (status != 0) {
    std::printf("! can't init mode !\n");
    std::fflush(stdout);
    process_exit(1);
  }
}

void output_present() {
  const uint8_t* frame = target_frame;
  switch (output_choice) {
    case OUTPUT_BANKED_16:
      banked_present_16(frame);
      break;
    case OUTPUT_LFB_15:
      lfb_present_15(CENTRE_16, FRAME_PIXELS, frame);
      break;
    case OUTPUT_LFB_16:
      lfb_present_16(CENTRE_16, FRAME_PIXELS, frame);
      break;
    case OUTPUT_LFB_24:
      lfb_present_24(CENTRE_24, FRAME_PIXELS, frame);
      break;
    case OUTPUT_COLOR480:
      planar_present_color480(frame);
      break;
    case OUTPUT_GRAY:
      planar_present_gray(frame);
      break;
    case OUTPUT_RGB332:
      planar_present_rgb332(frame);
      break;
    default:
      break;
  }
}
