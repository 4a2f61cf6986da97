// Tests of the alternative output modes on the emulated card: probe, menu,
// each presenter, bank steps, page flips, unchained set-up, the retrace
// wait, palettes, test pattern.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "display/output.h"
#include "display/vbe.h"
#include "platform/host/console.h"
#include "platform/host/host.h"
#include "platform/pc/bios.h"
#include "platform/pc/card.h"
#include "platform/pc/pc_memory.h"
#include "platform/pc/ports.h"
#include "platform/pc/scanout.h"
#include "show/show.h"
#include "support/child.h"

namespace {

constexpr uint32_t PIXELS = 64000;

const std::string MENU_HEAD = "= vesa2o banked modes supported:\n";
std::string menu_text(const std::string& m1, const std::string& m2, const std::string& m3,
                      const std::string& m4) {
  return MENU_HEAD + "1 .. 320x240x16b " + m1 + "\n= vesa2o lfb modes supported:\n2 .. 320x240x15b " + m2 +
         "\n3 .. 320x240x16b " + m3 + "\n4 .. 320x240x24b " + m4 +
         "\n= 256 colors modes supported:\n5 ... 320x480xcolor 6 ... 320x240xgray 7 ... 320x240xugly_color ";
}
const std::string TICK = "\xFB";
const std::string TICK_UTF8 = "\xE2\x88\x9A";

// Only 640x480x8 (none of the menu's hi-colour modes), or a banked
// 320x240x16 mode without a linear frame buffer.
CardConfig card_without_hicolour() {
  CardConfig c;
  c.modes = {{0x101, 640, 480, 8, 0, 0, 0, MODE_ATTR_LFB_GRAPHICS, MEMORY_MODEL_PACKED}};
  return c;
}
CardConfig card_banked_only(uint16_t granularity = 64) {
  CardConfig c;
  c.modes = {{0x121, 320, 240, 16, 5, 6, 5, MODE_ATTR_LFB_GRAPHICS & ~MODE_ATTR_LFB, MEMORY_MODEL_DIRECT}};
  c.window_granularity_kib = granularity;
  return c;
}

// A true-colour frame with every channel varying and a busy fourth byte;
// the pixels with known answers are set by the tests.
std::vector<uint8_t> test_frame() {
  std::vector<uint8_t> f(4 * PIXELS);
  for (uint32_t i = 0; i < PIXELS; ++i) {
    f[4 * i] = static_cast<uint8_t>(i * 7 + i / 320);
    f[4 * i + 1] = static_cast<uint8_t>(i * 13 + 5);
    f[4 * i + 2] = static_cast<uint8_t>(i * 29 + 11 + i / 640);
    f[4 * i + 3] = 0xEE;
  }
  return f;
}
void set_pixel(std::vector<uint8_t>& f, int x, int y, uint8_t r, uint8_t g, uint8_t b) {
  uint8_t* p = &f[4 * (y * 320 + x)];
  p[0] = r;
  p[1] = g;
  p[2] = b;
}

// Plane p's byte at plane offset o.
uint8_t plane_byte(uint32_t o, uint32_t p) { return card_vram()[o * 4 + p]; }

uint16_t crtc_start() {
  outp(VGA_CRTC_INDEX, 0x0C);
  const uint8_t high = inp(VGA_CRTC_DATA);
  outp(VGA_CRTC_INDEX, 0x0D);
  return static_cast<uint16_t>(high << 8 | inp(VGA_CRTC_DATA));
}

uint16_t rgb565(const uint8_t* p) {
  return static_cast<uint16_t>((p[0] >> 3) << 11 | (p[1] >> 2) << 5 | p[2] >> 3);
}

class Output : public ::testing::Test {
 protected:
  void SetUp() override {
    host_configure(host_headless());  // keys come from the queue alone
    console_clear_keys();
  }
  void TearDown() override {
    console_clear_keys();
    output_choice = 0;
    pc_install_default_card();
    host_configure(HostConfig{});
  }
  void open(const CardConfig& card) {
    pc_install_card(card);
    vbe_open();
    output_probe_modes();
  }
  // Sets the choice up and presents frame through target_frame.
  void init(uint8_t choice) {
    output_choice = choice;
    output_init();
  }
  void present(std::vector<uint8_t>& frame) {
    uint8_t* keep = target_frame;
    target_frame = frame.data();
    output_present();
    target_frame = keep;
  }
  // The menu in a child, with keys queued and the locale given; prints the
  // choice it took after the menu.
  ChildResult menu(const CardConfig& card, const std::vector<int>& keys, const char* lang = "C") {
    return run_in_child([&] {
      setenv("LANG", lang, 1);
      unsetenv("LC_ALL");
      unsetenv("LC_CTYPE");
      open(card);
      for (int k : keys) console_push_key(k);
      output_menu();
      std::printf("[%d]", output_choice);
    });
  }
};

TEST_F(Output, ProbeFindsTheFourHiColourModes) {
  open(card_default_config());
  EXPECT_EQ(output_slots[0], 0x121);  // banked: the first 5-6-5 mode, frame buffer or not
  EXPECT_EQ(output_slots[1], 0x120);
  EXPECT_EQ(output_slots[2], 0x121);
  EXPECT_EQ(output_slots[3], 0x122);
  EXPECT_EQ(lfb_physical, card_default_config().lfb_base);
  open(card_without_hicolour());
  for (uint16_t slot : output_slots) EXPECT_EQ(slot, VBE_NO_MODE);
  for (int c = 1; c <= 7; ++c) EXPECT_EQ(output_choice_offered(c), c >= 5) << c;
  EXPECT_FALSE(output_choice_offered(0));
  EXPECT_FALSE(output_choice_offered(8));
}

TEST_F(Output, MenuPrintsItsTextsAndTakesTheFirstOfferedKey) {
  // Keys that name nothing, or a missing mode, are passed over.
  ChildResult r = menu(card_default_config(), {'0', '9', 'a', KEY_ENTER, '3'});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, menu_text(TICK, TICK, TICK, TICK) + "[3]");

  r = menu(card_without_hicolour(), {'1', '2', '3', '4', '7'});
  EXPECT_EQ(r.out, menu_text("x", "x", "x", "x") + "[7]");

  r = menu(card_banked_only(), {'3', '4', '2', '1'});
  EXPECT_EQ(r.out, menu_text(TICK, "x", "x", "x") + "[1]");
}

TEST_F(Output, MenuEndsWithStatus1OnEscapeOrEndOfInput) {
  ChildResult r = menu(card_default_config(), {'x', KEY_ESCAPE, '5'});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, menu_text(TICK, TICK, TICK, TICK));  // nothing after the menu
  EXPECT_EQ(r.err, "");
  r = menu(card_default_config(), {'8'});  // the queue runs dry: read as Escape
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, menu_text(TICK, TICK, TICK, TICK));
}

TEST_F(Output, MenuTickFollowsTheLocale) {
  const ChildResult r = menu(card_banked_only(), {'1'}, "en_GB.UTF-8");
  EXPECT_EQ(r.out, menu_text(TICK_UTF8, "x", "x", "x") + "[1]");

  struct Case {
    const char *all, *ctype, *lang;
    bool utf8;
  };
  const Case cases[] = {
      {nullptr, nullptr, "de_DE.utf8", true}, {nullptr, nullptr, "C", false},
      {nullptr, "C.UTF-8", "C", true},        {"POSIX", "C.UTF-8", "en_US.UTF-8", false},
      {"", "", "en_US.Utf-8", true},  // empty variables do not count
      {nullptr, nullptr, nullptr, false},     {nullptr, nullptr, "en_US.ISO-8859-1", false},
  };
  const ChildResult table = run_in_child([&] {
    for (const Case& c : cases) {
      auto put = [](const char* name, const char* v) { v ? setenv(name, v, 1) : unsetenv(name); };
      put("LC_ALL", c.all);
      put("LC_CTYPE", c.ctype);
      put("LANG", c.lang);
      std::printf("%s|", output_tick_mark());
    }
  });
  std::string want;
  for (const Case& c : cases) want += (c.utf8 ? TICK_UTF8 : TICK) + "|";
  EXPECT_EQ(table.out, want);
}

// The banked presenter: every frame pixel lands as a 5-6-5 word at 12800 +
// 640 y + 2 x however finely the window steps; 64 KiB of screen per step
// of 64 / granularity positions.
class BankedOutput : public Output, public ::testing::WithParamInterface<uint16_t> {};

TEST_P(BankedOutput, EveryPixelLandsAcrossTheThreeBanks) {
  const uint16_t granularity = GetParam();
  open(card_banked_only(granularity));
  init(OUTPUT_BANKED_16);
  EXPECT_EQ(bank_step, 64 / granularity);
  EXPECT_EQ(card_current_mode(), 0x121);
  auto frame = test_frame();
  set_pixel(frame, 0, 0, 255, 255, 255);  // FFFFh
  set_pixel(frame, 1, 0, 255, 0, 0);      // F800h
  set_pixel(frame, 127, 82, 0, 255, 0);   // the last pixel of the first bank: 07E0h
  set_pixel(frame, 128, 82, 0, 0, 255);   // the first of the second: 001Fh
  set_pixel(frame, 255, 184, 8, 4, 8);    // the last of the second: 0821h
  set_pixel(frame, 256, 184, 7, 3, 7);    // the first of the third: 0
  present(frame);
  const uint8_t* vram = card_vram();
  auto word = [vram](int x, int y) {
    return static_cast<uint16_t>(vram[12800 + 640 * y + 2 * x] | vram[12801 + 640 * y + 2 * x] << 8);
  };
  EXPECT_EQ(word(0, 0), 0xFFFF);
  EXPECT_EQ(word(1, 0), 0xF800);
  EXPECT_EQ(word(127, 82), 0x07E0);
  EXPECT_EQ(word(128, 82), 0x001F);
  EXPECT_EQ(word(255, 184), 0x0821);
  EXPECT_EQ(word(256, 184), 0x0000);
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 320; ++x) ASSERT_EQ(word(x, y), rgb565(&frame[4 * (y * 320 + x)])) << x << "," << y;
  // Rows 0-19 and 220-239 stay black; the window ends on the third bank.
  for (uint32_t i = 0; i < 12800; ++i) ASSERT_EQ(vram[i], 0) << i;
  for (uint32_t i = 12800 + 128000; i < 3 * 65536; ++i) ASSERT_EQ(vram[i], 0) << i;
  EXPECT_EQ(card_window_position(), 2u * bank_step);
}

INSTANTIATE_TEST_SUITE_P(Granularity, BankedOutput, ::testing::Values(64, 16, 4));

TEST_F(Output, CardReportsAndHonoursItsWindowGranularity) {
  open(card_banked_only(4));
  vbe_read_mode_info(0x121);
  EXPECT_EQ(vbe_field16(vbe_mode_info.bytes, 4), 4);   // granularity in KiB
  EXPECT_EQ(vbe_field16(vbe_mode_info.bytes, 6), 64);  // window size
  vbe_set_mode(0x121, 0);
  for (uint32_t position : {1u, 16u, 35u}) {
    Int10Regs r = {0x4F05, 0, 0, position};
    pm_int10(&r);
    EXPECT_EQ(r.eax & 0xFFFF, 0x004Fu);
    const uint8_t v = static_cast<uint8_t>(position);
    pc_mem_write(0xA0000 + 3, &v, 1);
    EXPECT_EQ(card_vram()[position * 4096 + 3], v) << position;
  }
}

TEST_F(Output, BankedModeWithAnUnevenGranularityCannotBeSetUp) {
  for (uint16_t granularity : {0, 24, 128}) {
    const ChildResult r = run_in_child([&] {
      open(card_banked_only(granularity));
      init(OUTPUT_BANKED_16);
    });
    EXPECT_EQ(r.status, 1) << granularity;
    EXPECT_EQ(r.out, "! can't init mode !\n") << granularity;
  }
  // A choice whose slot is empty fails the same way.
  const ChildResult r = run_in_child([&] {
    open(card_without_hicolour());
    init(OUTPUT_LFB_16);
  });
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "! can't init mode !\n");
}

TEST_F(Output, LinearModesCentreTheFrame) {
  struct Case {
    uint8_t choice;
    uint32_t start, bytes_per_pixel;
  };
  for (const Case c :
       {Case{OUTPUT_LFB_15, 12800, 2}, Case{OUTPUT_LFB_16, 12800, 2}, Case{OUTPUT_LFB_24, 19200, 3}}) {
    open(card_default_config());
    init(c.choice);
    EXPECT_EQ(card_current_mode(), output_slots[c.choice - 1]);
    auto frame = test_frame();
    set_pixel(frame, 0, 0, 255, 0, 0);
    set_pixel(frame, 319, 199, 10, 20, 30);
    present(frame);
    const uint8_t* vram = card_vram();
    const uint32_t end = c.start + PIXELS * c.bytes_per_pixel;
    for (uint32_t i = 0; i < c.start; ++i) ASSERT_EQ(vram[i], 0) << int{c.choice} << " " << i;
    for (uint32_t i = end; i < end + 12800; ++i) ASSERT_EQ(vram[i], 0) << int{c.choice} << " " << i;
    const uint8_t* first = vram + c.start;
    const uint8_t* last = vram + end - c.bytes_per_pixel;
    if (c.choice == OUTPUT_LFB_15) {
      EXPECT_EQ(first[0] | first[1] << 8, 0x7C00);
      EXPECT_EQ(last[0] | last[1] << 8, (10 >> 3) << 10 | (20 >> 3) << 5 | 30 >> 3);
    } else if (c.choice == OUTPUT_LFB_16) {
      EXPECT_EQ(first[0] | first[1] << 8, 0xF800);
      EXPECT_EQ(last[0] | last[1] << 8, (10 >> 3) << 11 | (20 >> 2) << 5 | 30 >> 3);
    } else {
      EXPECT_EQ(std::vector<uint8_t>(first, first + 3), (std::vector<uint8_t>{0, 0, 255}));
      EXPECT_EQ(std::vector<uint8_t>(last, last + 3), (std::vector<uint8_t>{30, 20, 10}));
    }
  }
}

uint8_t gray_index(const uint8_t* p) { return static_cast<uint8_t>(p[0] / 4 + p[1] / 4 + p[2] / 4); }
uint8_t rgb332_index(const uint8_t* p) {
  return static_cast<uint8_t>(p[0] / 32 + 8 * (p[1] / 32) + 64 * (p[2] / 64));
}

// Every frame pixel's index in its plane of the page at offset page.
void expect_page(const std::vector<uint8_t>& frame, uint32_t page, uint8_t (*index)(const uint8_t*)) {
  for (uint32_t y = 0; y < 200; ++y)
    for (uint32_t x = 0; x < 320; ++x)
      ASSERT_EQ(plane_byte(page + 1600 + 80 * y + x / 4, x % 4), index(&frame[4 * (y * 320 + x)]))
          << "page " << page << " at " << x << "," << y;
}

TEST_F(Output, GrayAndRgb332FlipBetweenTheirTwoPages) {
  struct Case {
    uint8_t choice;
    int page;
    uint8_t (*index)(const uint8_t*);
  };
  for (const Case c :
       {Case{OUTPUT_GRAY, PAGE_GRAY, gray_index}, Case{OUTPUT_RGB332, PAGE_RGB332, rgb332_index}}) {
    SCOPED_TRACE(int{c.choice});
    open(card_default_config());
    init(c.choice);
    EXPECT_EQ(page_offset[c.page], 32768u);
    auto first = test_frame(), second = test_frame();
    for (auto& b : second) b = static_cast<uint8_t>(b ^ 0x5A);
    present(first);
    expect_page(first, 32768, c.index);
    EXPECT_EQ(crtc_start(), 32768);  // shown from the page just drawn
    EXPECT_EQ(page_offset[c.page], 0u);
    present(second);
    expect_page(second, 0, c.index);
    expect_page(first, 32768, c.index);  // the hidden page keeps the frame before
    EXPECT_EQ(crtc_start(), 0);
    present(first);
    EXPECT_EQ(crtc_start(), 32768);
  }
}

TEST_F(Output, GrayAndRgb332IndicesAndWhatTheMonitorShows) {
  open(card_default_config());
  init(OUTPUT_GRAY);
  auto frame = test_frame();
  set_pixel(frame, 0, 0, 255, 255, 255);  // 189, intensity 63
  set_pixel(frame, 1, 0, 4, 4, 4);        // 3, intensity 1
  present(frame);
  EXPECT_EQ(plane_byte(32768 + 1600, 0), 189);
  EXPECT_EQ(plane_byte(32768 + 1600, 1), 3);
  uint8_t dac[3];
  card_dac_entry(189, dac);
  EXPECT_EQ(dac[0], 63);
  card_dac_entry(3, dac);
  EXPECT_EQ(dac[1], 1);
  ASSERT_EQ(scanout_size().height, 240);
  std::vector<uint8_t> rgb(320 * 240 * 3);
  scanout_render(rgb.data(), rgb.size());
  EXPECT_EQ(rgb[(20 * 320 + 0) * 3], 255);  // frame row 0 on screen row 20
  EXPECT_EQ(rgb[(20 * 320 + 1) * 3], (1 * 255 + 31) / 63);
  EXPECT_EQ(rgb[(19 * 320 + 0) * 3], 0);

  open(card_default_config());
  init(OUTPUT_RGB332);
  set_pixel(frame, 0, 0, 255, 255, 255);
  set_pixel(frame, 1, 0, 32, 0, 0);
  set_pixel(frame, 2, 0, 0, 0, 64);
  present(frame);
  EXPECT_EQ(plane_byte(32768 + 1600, 0), 255);
  EXPECT_EQ(plane_byte(32768 + 1600, 1), 1);
  EXPECT_EQ(plane_byte(32768 + 1600, 2), 64);
}

TEST_F(Output, Color480PutsRedBlueAndGreenOnAlternateLines) {
  open(card_default_config());
  init(OUTPUT_COLOR480);
  auto frame = test_frame();
  set_pixel(frame, 0, 0, 255, 128, 15);  // above 15 (blue below 16 is level 0), below 248
  set_pixel(frame, 1, 0, 0, 0, 255);     // above 224
  set_pixel(frame, 2, 0, 0, 0, 16);      // blue 16 is level 0 too
  set_pixel(frame, 3, 0, 0, 0, 32);      // level 1
  present(frame);
  EXPECT_EQ(plane_byte(3200, 0), 15);
  EXPECT_EQ(plane_byte(3280, 0), 248);
  EXPECT_EQ(plane_byte(3200, 1), 224);
  EXPECT_EQ(plane_byte(3200, 2), 0);
  EXPECT_EQ(plane_byte(3200, 3), 16);
  for (uint32_t y = 0; y < 200; ++y)
    for (uint32_t x = 0; x < 320; ++x) {
      const uint8_t* p = &frame[4 * (y * 320 + x)];
      const int level = p[2] < 16 ? 0 : p[2] / 16 - 1;
      ASSERT_EQ(plane_byte(3200 + 160 * y + x / 4, x % 4), 16 * level + p[0] / 16) << x << "," << y;
      ASSERT_EQ(plane_byte(3280 + 160 * y + x / 4, x % 4), 240 + p[1] / 16) << x << "," << y;
    }
  EXPECT_EQ(crtc_start(), 0);  // no page flipping
  const ScanoutSize size = scanout_size();
  EXPECT_EQ(size.width, 320);
  EXPECT_EQ(size.height, 480);
  for (uint32_t o = 0; o < 3200; ++o)
    for (uint32_t p = 0; p < 4; ++p) ASSERT_EQ(plane_byte(o, p), 0) << o;
}

TEST_F(Output, UnchainedModeProgramsTheTimingTable) {
  open(card_default_config());
  vga_set_unchained_mode();
  EXPECT_EQ(card_current_mode(), BIOS_MODE_13H);
  EXPECT_EQ(inp(VGA_MISC_READ), 0xE3);
  auto seq = [](uint8_t i) {
    outp(VGA_SEQ_INDEX, i);
    return inp(VGA_SEQ_DATA);
  };
  auto crtc = [](uint8_t i) {
    outp(VGA_CRTC_INDEX, i);
    return inp(VGA_CRTC_DATA);
  };
  EXPECT_EQ(seq(0x04), 0x06);
  EXPECT_EQ(seq(0x02), 0x0F);
  EXPECT_EQ(seq(0x00), 0x03);
  const uint8_t table[][2] = {{0x06, 0x0D}, {0x07, 0x3E}, {0x09, 0x41}, {0x10, 0xEA}, {0x11, 0xAC},
                              {0x12, 0xDF}, {0x14, 0x00}, {0x15, 0xE7}, {0x16, 0x06}, {0x17, 0xE3}};
  for (const auto& pair : table) EXPECT_EQ(crtc(pair[0]), pair[1]) << std::hex << int{pair[0]};
  EXPECT_EQ(crtc_start(), 0);
  EXPECT_EQ(scanout_size().height, 240);
  vga_set_max_scan_line(0);
  EXPECT_EQ(scanout_size().height, 480);
  // The timing registers 06h and 07h were unlocked before they were written.
  EXPECT_EQ(crtc(0x06), 0x0D);
}

// vga_wait_retrace waits out a retrace in progress, then for the next one to
// start. On a 100 Hz clock, whose retrace is the last twentieth of each
// 10 ms period, a wait begun where the last one ended (inside a retrace)
// lasts a whole period: a wait that skipped either half would return at once.
TEST_F(Output, RetraceWaitEndsAtTheStartOfTheNextRetrace) {
  HostConfig host;
  host.monitor = MonitorKind::WINDOW;  // no mode is set, so no window opens
  host.time = KitTime::REAL;
  host.display_hz = 100;
  host_configure(host);
  vga_wait_retrace();
  constexpr int WAITS = 6;
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < WAITS; ++i) vga_wait_retrace();
  const double ms =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  // Each wait after the first ends a period after the one before; the first
  // may start late, past the retrace, and then takes less.
  EXPECT_GE(ms, (WAITS - 1) * 10.0 - 0.5);
}

// Without a clock (virtual time, offscreen) the bit flips on every read, and
// the wait ends on the read that found it set: the next read finds it clear.
TEST_F(Output, RetraceWaitWithoutAClockEndsOnTheRetrace) {
  for (int i = 0; i < 5; ++i) {
    vga_wait_retrace();
    EXPECT_FALSE(inp(VGA_INPUT_STATUS) & INPUT_STATUS_RETRACE) << i;
  }
}

TEST_F(Output, PlanarPalettes) {
  // What mode 13h leaves in the DAC's upper entries, which the grey mode keeps.
  pc_install_default_card();
  Int10Regs regs = {0x0013, 0, 0, 0};
  pm_int10(&regs);
  uint8_t bios[256][3];
  for (int i = 0; i < 256; ++i) card_dac_entry(i, bios[i]);

  open(card_default_config());
  init(OUTPUT_GRAY);
  uint8_t e[3];
  for (int i = 0; i < 256; ++i) {
    card_dac_entry(i, e);
    for (int c = 0; c < 3; ++c) ASSERT_EQ(e[c], i < 192 ? i / 3 : bios[i][c]) << i;
  }
  open(card_default_config());
  init(OUTPUT_RGB332);
  for (int i = 0; i < 256; ++i) {
    card_dac_entry(i, e);
    ASSERT_EQ(e[0], (i % 8) * 8) << i;
    ASSERT_EQ(e[1], ((i / 8) % 8) * 8) << i;
    ASSERT_EQ(e[2], (i / 64) * 16) << i;
  }
  open(card_default_config());
  init(OUTPUT_COLOR480);
  for (int i = 0; i < 256; ++i) {
    card_dac_entry(i, e);
    ASSERT_EQ(e[0], i < 240 ? (i % 16) * 63 / 15 : 0) << i;
    ASSERT_EQ(e[1], i < 240 ? 0 : (i - 240) * 63 / 15) << i;
    ASSERT_EQ(e[2], i < 240 ? (i / 16) * 63 / 14 : 0) << i;
  }
}

uint8_t pattern_at(const std::string& raw, uint32_t x, uint32_t y) {
  return static_cast<uint8_t>(raw[y * TEST_PATTERN_SIDE + x]);
}

TEST(TestPattern, WritesTheCheckerboardsToTestRaw) {
  TempDir dir;
  write_file(dir.file("test.raw"), std::string(TEST_PATTERN_BYTES + 1000, 'z'));  // an older, longer file
  const ChildResult r = run_in_child([] { write_test_pattern(); }, dir.path());
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out + r.err, "");
  const std::string raw = read_file(dir.file("test.raw"));
  ASSERT_EQ(raw.size(), TEST_PATTERN_BYTES);
  EXPECT_EQ(pattern_at(raw, 0, 0), 0);
  EXPECT_EQ(pattern_at(raw, 1024, 0), 62);
  EXPECT_EQ(pattern_at(raw, 1, 0), 0);  // bit 0 carries no weight
  EXPECT_EQ(pattern_at(raw, 2047, 0), 255);
  EXPECT_EQ(pattern_at(raw, 0, 2047), 255);
  EXPECT_EQ(pattern_at(raw, 2047, 2047), 0);
  EXPECT_EQ(pattern_at(raw, 2, 0), 2);        // bit 1: the lightest board
  EXPECT_EQ(pattern_at(raw, 512, 0), 52);     // bit 9
  EXPECT_EQ(pattern_at(raw, 1536, 512), 62);  // bit 9 the same in x and y, bit 10 not
  // Every byte: the weights of the bits (10 down to 1) where x and y differ.
  const uint8_t weights[11] = {0, 2, 4, 6, 11, 16, 24, 32, 46, 52, 62};
  for (uint32_t y = 0; y < TEST_PATTERN_SIDE; y += 37)
    for (uint32_t x = 0; x < TEST_PATTERN_SIDE; ++x) {
      int want = 0;
      for (int b = 1; b <= 10; ++b)
        if (((x ^ y) >> b) & 1) want += weights[b];
      ASSERT_EQ(pattern_at(raw, x, y), want) << x << "," << y;
    }
}

TEST(TestPattern, AFileThatCannotBeWrittenIsReported) {
  TempDir dir;
  ASSERT_EQ(mkdir(dir.file("test.raw").c_str(), 0755), 0);  // a folder in the way
  const ChildResult r = run_in_child([] { write_test_pattern(); }, dir.path());
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("can't write test.raw"), std::string::npos) << r.err;
}

}  // namespace
