// VESA mode selection and the linear frame buffer: reads the video BIOS's
// controller and mode information, finds and sets a mode, maps its memory.
#pragma once

#include <cstdint>

#include "platform/pc/dpmi.h"

// The controller information block exactly as the BIOS left it.
struct VbeInfoCopy {
  uint8_t bytes[512];
};
// The first 256 mode numbers at the BIOS's mode-list pointer.
struct ModeListCopy {
  uint16_t modes[256];
};
// The mode information block of the mode queried last.
struct ModeInfoCopy {
  uint8_t bytes[256];
};

inline constexpr uint16_t VBE_NO_MODE = 0xFFFF;
// Paragraphs of the conventional-memory buffer shared with the BIOS.
inline constexpr uint16_t VBE_TRANSFER_PARAGRAPHS = 257;

// Offsets into the two BIOS blocks.
inline constexpr int VBE_INFO_VERSION = 4;
inline constexpr int VBE_INFO_MODE_LIST = 14;
inline constexpr int VBE_INFO_MEMORY = 18;
inline constexpr int MODE_INFO_ATTRIBUTES = 0;
inline constexpr int MODE_INFO_WIDTH = 18;
inline constexpr int MODE_INFO_HEIGHT = 20;
inline constexpr int MODE_INFO_BPP = 25;
inline constexpr int MODE_INFO_RED_MASK = 31;
inline constexpr int MODE_INFO_GREEN_MASK = 33;
inline constexpr int MODE_INFO_BLUE_MASK = 35;
inline constexpr int MODE_INFO_PHYS_BASE = 40;
inline constexpr uint16_t MODE_INFO_LFB = 0x80;

// The state of this module, global for the whole run.
extern RealModeRegs vbe_regs;
extern uint16_t vbe_buffer_segment;
extern uint16_t vbe_buffer_selector;
extern VbeInfoCopy vbe_info;
extern ModeListCopy vbe_mode_list;
extern ModeInfoCopy vbe_mode_info;
// Physical base of the linear frame buffer from the last successful search
// that required one.
extern uint32_t lfb_physical;
// Linear address of the mapped frame buffer; presentation writes go here.
extern uint32_t lfb_linear;

// Allocates the transfer buffer and reads the controller information.
void vbe_open();
// Fills vbe_info and vbe_mode_list (512 bytes from the far pointer, whatever
// the length of the BIOS's own list).
void vbe_read_controller_info();
// Fills vbe_mode_info for mode.
void vbe_read_mode_info(uint16_t mode);
// The first mode in list order with this resolution and depth (and the
// linear-frame-buffer attribute when need_lfb is not 0), else VBE_NO_MODE.
// The walk stops at 0xFFFF or after the 256 entries of the copy.
uint16_t vbe_find_mode(uint32_t width, uint32_t height, uint32_t bpp, uint32_t need_lfb);
// The same search, also matching the red, green and blue mask sizes.
uint16_t vbe_find_mode_masks(uint32_t width, uint32_t height, uint32_t bpp, uint32_t red, uint32_t green,
                             uint32_t blue, uint32_t need_lfb);
// Switches to mode; with use_lfb also maps the whole video memory at
// lfb_physical and sets lfb_linear. Reports 0 (the BIOS's answer is not read).
uint8_t vbe_set_mode(uint16_t mode, uint32_t use_lfb);
// Frees the transfer buffer and returns to text mode 03h.
void vbe_close();

// Little-endian fields of the copies.
uint16_t vbe_field16(const uint8_t* block, int offset);
uint32_t vbe_field32(const uint8_t* block, int offset);
