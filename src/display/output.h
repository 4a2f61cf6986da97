// The alternative output layer: 320x200 true-colour frames shown in a
// 320x240 hi-colour VBE mode or a planar 256-colour VGA mode picked from a menu.
#pragma once

#include <cstdint>

// Menu choices: 1-4 hi-colour VBE modes, 5-7 unchained VGA modes.
enum OutputChoice : uint8_t {
  OUTPUT_BANKED_16 = 1,  // 320x240x16, through the A0000h window
  OUTPUT_LFB_15 = 2,
  OUTPUT_LFB_16 = 3,
  OUTPUT_LFB_24 = 4,
  OUTPUT_COLOR480 = 5,  // 320x480: red/blue and green on alternate lines
  OUTPUT_GRAY = 6,      // 320x240, 192 greys, double-buffered
  OUTPUT_RGB332 = 7,    // 320x240, 3-3-2 colour, double-buffered
};
inline constexpr int OUTPUT_CHOICES = 7;
inline constexpr int OUTPUT_VBE_CHOICES = 4;

// The VBE mode number for each of choices 1 to 4 (index choice - 1);
// 0xFFFF when the adapter has none.
extern uint16_t output_slots[OUTPUT_VBE_CHOICES];
// The chosen mode 1-7; 0 until the menu has been answered.
extern uint8_t output_choice;
// The window A position that addresses the next 64 KiB of video memory, in
// the chosen banked mode's granularity units (set by output_init).
extern uint16_t bank_step;
// Where the next grey or 3-3-2 frame is drawn and shown: 32768 first (again
// after each initialisation), then alternating with 0, each mode its own.
enum : int { PAGE_GRAY = 0, PAGE_RGB332 = 1 };
inline constexpr uint32_t PAGE_FIRST = 32768;
extern uint32_t page_offset[2];

// Fills output_slots with four mode searches (vbe_open must have run).
void output_probe_modes();
// True when choice (1-7) can be set up: 5-7 always, 1-4 when their slot
// holds a mode.
bool output_choice_offered(int choice);
// Prints the menu and reads keys until an offered choice arrives; Escape
// (or the end of the input) ends the program with status 1.
void output_menu();
// The menu's mark for an available mode: the code-page-437 tick (byte FBh),
// or "√" in UTF-8 when the locale (LC_ALL, else LC_CTYPE, else LANG) says UTF-8.
const char* output_tick_mark();
// Switches to the chosen mode; "! can't init mode !" and status 1 when it
// cannot be set up.
void output_init();
// Shows the true-colour frame in target_frame in the chosen mode.
void output_present();

// The converting presenters, each taking a 320x200 true-colour frame.
void banked_present_16(const uint8_t* frame);
void planar_present_color480(const uint8_t* frame);
void planar_present_gray(const uint8_t* frame);
void planar_present_rgb332(const uint8_t* frame);

// Unchained VGA set-ups; each reports 0 (success).
uint8_t planar_init_color480();
uint8_t planar_init_gray();
uint8_t planar_init_rgb332();

// Mode 13h turned into unchained 320x240 with each line shown twice.
void vga_set_unchained_mode();
// Sets the CRTC start address (in plane bytes), then waits for the retrace.
void vga_set_start(uint16_t offset);
// Waits for the end of any retrace in progress, then for the next to start.
void vga_wait_retrace();
// CRTC 09h: 0 shows every line once (480 rows), 41h each line twice.
void vga_set_max_scan_line(uint8_t value);

// Writes the 2048x2048 checkerboard test pattern to "test.raw" in the
// current directory. Ends the program with status 0 when its buffer cannot
// be had, and with a message and status 1 when the file cannot be written.
inline constexpr uint32_t TEST_PATTERN_SIDE = 2048;
inline constexpr uint32_t TEST_PATTERN_BYTES = TEST_PATTERN_SIDE * TEST_PATTERN_SIDE;
void write_test_pattern();
