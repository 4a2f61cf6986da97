// VESA mode selection over the video BIOS and DPMI: the controller and mode
// information copies, the first-match mode search, the mode set and mapping.
#include "display/vbe.h"

#include <cstring>

#include "platform/pc/bios.h"
#include "platform/pc/pc_memory.h"

RealModeRegs vbe_regs;
uint16_t vbe_buffer_segment = 0;
uint16_t vbe_buffer_selector = 0;
VbeInfoCopy vbe_info;
ModeListCopy vbe_mode_list;
ModeInfoCopy vbe_mode_info;
uint32_t lfb_physical = 0;
uint32_t lfb_linear = 0;

namespace {

// Every BIOS call starts from a cleared block: SS:SP 0 lets the DPMI host
// supply the real-mode stack.
void call_bios_with_buffer(uint32_t eax, uint32_t ecx) {
  std::memset(&vbe_regs, 0, sizeof vbe_regs);
  vbe_regs.eax = eax;
  vbe_regs.ecx = ecx;
  vbe_regs.es = vbe_buffer_segment;
  vbe_regs.edi = 0;
  dpmi_real_int(0x10, 0, &vbe_regs);
}

bool mode_matches(uint32_t width, uint32_t height, uint32_t bpp) {
  return vbe_field16(vbe_mode_info.bytes, MODE_INFO_WIDTH) == (width & 0xFFFF) &&
         vbe_field16(vbe_mode_info.bytes, MODE_INFO_HEIGHT) == (height & 0xFFFF) &&
         vbe_mode_info.bytes[MODE_INFO_BPP] == (bpp & 0xFF);
}

bool has_lfb() { return vbe_field16(vbe_mode_info.bytes, MODE_INFO_ATTRIBUTES) & MODE_INFO_LFB; }

}  // namespace

uint16_t vbe_field16(const uint8_t* block, int offset) {
  return static_cast<uint16_t>(block[offset] | block[offset + 1] << 8);
}

uint32_t vbe_field32(const uint8_t* block, int offset) {
  return vbe_field16(block, offset) | uint32_t{vbe_field16(block, offset + 2)} << 16;
}

void vbe_open() {
  dpmi_alloc_dos(VBE_TRANSFER_PARAGRAPHS, &vbe_buffer_segment, &vbe_buffer_selector);
  vbe_read_controller_info();
}

void vbe_read_controller_info() {
  call_bios_with_buffer(0x4F00, 0);
  pc_mem_read(dpmi_selector_base(vbe_buffer_selector), vbe_info.bytes, sizeof vbe_info.bytes);
  const uint32_t far = vbe_field32(vbe_info.bytes, VBE_INFO_MODE_LIST);
  const uint32_t list = (far >> 16) * 16 + (far & 0xFFFF);
  uint8_t raw[sizeof vbe_mode_list.modes];
  pc_mem_read(list, raw, sizeof raw);
  for (int i = 0; i < 256; ++i) vbe_mode_list.modes[i] = vbe_field16(raw, 2 * i);
}

void vbe_read_mode_info(uint16_t mode) {
  call_bios_with_buffer(0x4F01, mode);
  pc_mem_read(dpmi_selector_base(vbe_buffer_selector), vbe_mode_info.bytes, sizeof vbe_mode_info.bytes);
}

uint16_t vbe_find_mode(uint32_t width, uint32_t height, uint32_t bpp, uint32_t need_lfb) {
  // A list without its terminator ends with the copy, never past it.
  for (uint16_t mode : vbe_mode_list.modes) {
    if (mode == VBE_NO_MODE) return VBE_NO_MODE;
    vbe_read_mode_info(mode);
    if (!mode_matches(width, height, bpp)) continue;
    if (need_lfb && !has_lfb()) continue;
    if (need_lfb) lfb_physical = vbe_field32(vbe_mode_info.bytes, MODE_INFO_PHYS_BASE);
    return mode;
  }
  return VBE_NO_MODE;
}

uint16_t vbe_find_mode_masks(uint32_t width, uint32_t height, uint32_t bpp, uint32_t red, uint32_t green,
                             uint32_t blue, uint32_t need_lfb) {
  for (uint16_t mode : vbe_mode_list.modes) {
    if (mode == VBE_NO_MODE) return VBE_NO_MODE;
    vbe_read_mode_info(mode);
    if (!mode_matches(width, height, bpp)) continue;
    if (vbe_mode_info.bytes[MODE_INFO_RED_MASK] != (red & 0xFF) ||
        vbe_mode_info.bytes[MODE_INFO_GREEN_MASK] != (green & 0xFF) ||
        vbe_mode_info.bytes[MODE_INFO_BLUE_MASK] != (blue & 0xFF))
      continue;
    if (need_lfb && !has_lfb()) continue;
    if (need_lfb) lfb_physical = vbe_field32(vbe_mode_info.bytes, MODE_INFO_PHYS_BASE);
    return mode;
  }
  return VBE_NO_MODE;
}

uint8_t vbe_set_mode(uint16_t mode, uint32_t use_lfb) {
  Int10Regs regs = {};
  regs.eax = 0x4F02;
  regs.ebx = use_lfb ? (mode | 0x4000u) : mode;
  pm_int10(&regs);
  if (use_lfb) {
    // The whole video memory is mapped, not only what the mode needs.
    const uint32_t size = uint32_t{vbe_field16(vbe_info.bytes, VBE_INFO_MEMORY)} * 65536;
    uint32_t linear = 0;
    dpmi_map_physical(lfb_physical, size, &linear);
    lfb_linear = linear;
  }
  return 0;
}

void vbe_close() {
  dpmi_free_dos(vbe_buffer_selector);
  Int10Regs regs = {};
  regs.eax = 0x0003;
  pm_int10(&regs);
}
