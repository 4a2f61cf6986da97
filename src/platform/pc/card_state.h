// The emulated machine's internal state, shared by the platform files that
// model it (memory, ports, BIOS, scan-out). Nothing outside platform/ includes this.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/pc/card.h"

inline constexpr uint32_t PC_CONVENTIONAL_BYTES = 0x100000;  // the first megabyte
inline constexpr uint32_t VGA_WINDOW_BASE = 0xA0000;
inline constexpr uint32_t VGA_WINDOW_BYTES = 0x10000;
inline constexpr uint32_t VGA_PLANE_BYTES = 0x10000;
inline constexpr uint32_t VGA_MEMORY_BYTES = 4 * VGA_PLANE_BYTES;
// Where the video BIOS keeps its tables (segment C000h).
inline constexpr uint32_t VIDEO_ROM_BASE = 0xC0000;
inline constexpr uint32_t VIDEO_ROM_OEM_STRING = VIDEO_ROM_BASE + 0x80;
inline constexpr uint32_t VIDEO_ROM_MODE_LIST = VIDEO_ROM_BASE + 0x100;
inline constexpr uint32_t VIDEO_ROM_END = 0xC8000;

enum class CardKind : uint8_t { TEXT, VGA, VBE };

// VGA register files and the DAC: small state machines driven by port
// accesses, as on the real chips.
struct VgaRegisters {
  uint8_t misc = 0x67;
  uint8_t seq_index = 0;
  uint8_t seq[8] = {};
  uint8_t crtc_index = 0;
  uint8_t crtc[0x19] = {};
  uint8_t gc_index = 0;
  uint8_t gc[9] = {};
  // DAC: 6-bit entries; a write cycle collects three bytes before storing.
  uint8_t dac[256][3] = {};
  uint8_t dac_write_index = 0;
  uint8_t dac_write_step = 0;
  uint8_t dac_latch[3] = {};
  uint8_t dac_read_index = 0;
  uint8_t dac_read_step = 0;
  // The DAC entries as the monitor sees them: 8-bit R | G << 8 | B << 16.
  uint32_t dac_rgb[256] = {};
  uint32_t retrace_reads = 0;
};

struct DosBlock {
  uint16_t segment;
  uint16_t paragraphs;
  uint16_t selector;
};

struct Mapping {
  uint32_t linear;
  uint32_t physical;
  uint32_t size;
};

struct Machine {
  CardConfig config;
  std::unique_ptr<uint8_t[]> conventional;  // PC_CONVENTIONAL_BYTES
  std::unique_ptr<uint8_t[]> vram;
  uint32_t vram_size = 0;
  std::vector<DosBlock> dos_blocks;
  uint16_t next_selector = 0x100;
  std::vector<Mapping> mappings;
  uint64_t next_linear = 0x40000000;
  VgaRegisters vga;
  CardKind kind = CardKind::TEXT;
  uint16_t mode = BIOS_MODE_TEXT;
  const CardMode* vbe_mode = nullptr;  // the VBE mode set, when kind is VBE
  uint32_t window_pos = 0;
};

// The current machine; the default card is installed on first use.
Machine& machine();

// Stores one DAC entry (6-bit components) and its monitor colour.
void card_store_dac(Machine& m, int index, uint8_t r, uint8_t g, uint8_t b);
// Loads the BIOS's default 256-colour palette into the DAC.
void card_load_default_palette(Machine& m);
// The VGA register values of text mode 03h and mode 13h.
void card_load_text_registers(Machine& m);
void card_load_mode13_registers(Machine& m);

// The A0000h window, as the current mode decodes it.
void vga_window_write(Machine& m, uint32_t offset, const uint8_t* src, uint32_t n);
void vga_window_fill(Machine& m, uint32_t offset, uint8_t value, uint32_t n);
void vga_window_read(Machine& m, uint32_t offset, uint8_t* dst, uint32_t n);

// Tells the installed listener (the monitor) of a mode switch.
void card_mode_changed(bool graphics);
