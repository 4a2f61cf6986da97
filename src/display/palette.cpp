// Palette upload through the DAC ports (the show's path) and through the
// VBE palette function (kept for the alternative output layer).
#include "display/palette.h"

#include <cstring>

#include "display/vbe.h"
#include "platform/pc/pc_memory.h"
#include "platform/pc/ports.h"

void vga_set_palette(const uint8_t* palette, uint8_t first, uint16_t count) {
  outp(VGA_DAC_WRITE_INDEX, first);
  const uint32_t bytes = uint32_t{count} * 3;
  for (uint32_t i = 0; i < bytes; ++i) outp(VGA_DAC_DATA, palette[i]);
}

void vbe_set_palette(const uint8_t* palette) {
  const uint32_t buffer = dpmi_selector_base(vbe_buffer_selector);
  for (uint32_t i = 0; i < 256; ++i) {
    const uint8_t bgr[3] = {palette[3 * i + 2], palette[3 * i + 1], palette[3 * i]};
    pc_mem_write(buffer + 4 * i, bgr, 3);
  }
  std::memset(&vbe_regs, 0, sizeof vbe_regs);
  vbe_regs.eax = 0x4F09;
  vbe_regs.ebx = 0x00;  // set, without waiting for the retrace
  vbe_regs.ecx = 256;
  vbe_regs.edx = 0;
  vbe_regs.es = vbe_buffer_segment;
  vbe_regs.edi = 0;
  dpmi_real_int(0x10, 0, &vbe_regs);
}
