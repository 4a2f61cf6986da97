// The emulated PC's video card: which card is installed (its VBE mode table,
// video memory and frame-buffer base) and read-only views of its state.
#pragma once

#include <cstdint>
#include <vector>

// Mode attribute bits as a VBE 2.0 BIOS reports them.
enum : uint16_t {
  MODE_ATTR_SUPPORTED = 0x01,
  MODE_ATTR_INFO = 0x02,  // optional information (resolution etc.) present
  MODE_ATTR_COLOUR = 0x08,
  MODE_ATTR_GRAPHICS = 0x10,
  MODE_ATTR_LFB = 0x80,  // linear frame buffer available
};
// The usual attributes of a graphics mode with a linear frame buffer.
inline constexpr uint16_t MODE_ATTR_LFB_GRAPHICS =
    MODE_ATTR_SUPPORTED | MODE_ATTR_INFO | MODE_ATTR_COLOUR | MODE_ATTR_GRAPHICS | MODE_ATTR_LFB;

// VBE memory models.
enum : uint8_t {
  MEMORY_MODEL_TEXT = 0,
  MEMORY_MODEL_PLANAR = 3,
  MEMORY_MODEL_PACKED = 4,
  MEMORY_MODEL_DIRECT = 6,
};

// One row of the card's VBE mode table. The field positions of direct-colour
// modes follow from the mask sizes (blue lowest, then green, then red).
struct CardMode {
  uint16_t number;
  uint16_t width;
  uint16_t height;
  uint8_t bpp;
  uint8_t red_mask;
  uint8_t green_mask;
  uint8_t blue_mask;
  uint16_t attributes;
  uint8_t memory_model;
};

struct CardConfig {
  std::vector<CardMode> modes;
  // The mode list exactly as the BIOS keeps it in its ROM, terminator
  // included. Empty: every mode of the table in order, then 0xFFFF. Tests
  // give odd lists here (unknown numbers, no terminator, 0xFFFF first).
  std::vector<uint16_t> mode_list;
  uint16_t memory_blocks = 64;      // video memory in 64 KiB blocks
  uint32_t lfb_base = 0xE0000000u;  // physical address of the linear frame buffer
  uint16_t vbe_version = 0x0200;
  // Window A moves in steps of this many KiB (the granularity every mode
  // reports); 64 on most cards, 4 on some older ones.
  uint16_t window_granularity_kib = 64;
};

// A typical VBE 2.0 card of the show's time: 4 MiB and every mode the show and
// the alternative output layer look for, all with a linear frame buffer.
CardConfig card_default_config();

// Replaces the whole machine: conventional memory cleared, DPMI blocks and
// mappings dropped, the card built from config and left in text mode 03h.
// Until one of these is called, the default card is installed on first use.
void pc_install_card(const CardConfig& config);
void pc_install_default_card();

// BIOS mode numbers of the two standard VGA modes the programs set.
inline constexpr uint16_t BIOS_MODE_TEXT = 0x03;
inline constexpr uint16_t BIOS_MODE_13H = 0x13;

// The mode the card is in: a BIOS mode (0x03, 0x13) or a VBE mode number.
uint16_t card_current_mode();
// The DAC's 6-bit entry i as red, green, blue.
void card_dac_entry(int index, uint8_t rgb[3]);
// Video memory as the card holds it, for tests and the scan-out. The first
// 256 KiB double as the VGA's four planes, interleaved: plane p's byte at
// offset o is vram[o * 4 + p].
uint8_t* card_vram();
// The position of window A last set through VBE 4F05h, in units of the
// card's window granularity.
uint32_t card_window_position();

// What the card needs from the machine around it, installed by the host: who
// follows its mode switches (the monitor opens on the first graphics mode and
// closes on text mode) and the clock its retrace bit follows.
//
// The display rate taken when the host cannot tell its own: the VGA's 70 Hz,
// which the card, the kit's display period and the monitor's pacing all assume.
inline constexpr int CARD_FALLBACK_HZ = 70;
struct CardHooks {
  void (*mode_changed)(bool graphics) = nullptr;
  // The display rate the retrace bit follows in real time (0: CARD_FALLBACK_HZ).
  double (*display_hz)() = nullptr;
  // Nothing waits on a clock (virtual time, offscreen): the bit flips on every read.
  bool retrace_per_read = false;
};
void card_set_hooks(const CardHooks& hooks);
const CardHooks& card_hooks();
