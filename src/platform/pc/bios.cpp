// The emulated video BIOS: VBE 2.0 controller and mode information, mode
// sets, the bank window and the palette function, over the installed card.
#include "platform/pc/bios.h"

#include <cstring>

#include "platform/pc/card_state.h"
#include "platform/pc/pc_memory.h"

namespace {

inline constexpr uint32_t VBE_OK = 0x004F;
inline constexpr uint32_t VBE_FAILED = 0x014F;
inline constexpr uint16_t MODE_FLAG_LFB = 0x4000;
inline constexpr uint16_t MODE_FLAG_KEEP = 0x8000;
inline constexpr uint32_t TEXT_MEMORY = 0xB8000;

void put16(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}
void put32(uint8_t* p, uint32_t v) {
  put16(p, v);
  put16(p + 2, v >> 16);
}
uint32_t far_pointer(uint32_t linear) { return (linear >> 4) << 16 | (linear & 0xF); }

void set_ax(RealModeRegs& r, uint32_t ax) { r.eax = (r.eax & 0xFFFF0000u) | ax; }

const CardMode* find_mode(const Machine& m, uint16_t number) {
  for (const CardMode& mode : m.config.modes)
    if (mode.number == number) return &mode;
  return nullptr;
}

uint32_t bytes_per_pixel(const CardMode& mode) { return (mode.bpp + 7u) / 8u; }

uint64_t reported_memory(const Machine& m) { return uint64_t{m.config.memory_blocks} * 65536; }

void controller_info(Machine& m, RealModeRegs& r) {
  uint8_t block[256] = {};
  constexpr uint8_t SIGNATURE[4] = {'V', 'E', 'S', 'A'};  // not a C string: four bytes, no NUL
  std::memcpy(block, SIGNATURE, sizeof SIGNATURE);
  put16(block + 4, m.config.vbe_version);
  put32(block + 6, far_pointer(VIDEO_ROM_OEM_STRING));
  put32(block + 10, 0);  // a fixed 6-bit DAC, VGA compatible
  put32(block + 14, far_pointer(VIDEO_ROM_MODE_LIST));
  put16(block + 18, m.config.memory_blocks);
  pc_mem_write(uint32_t{r.es} * 16 + (r.edi & 0xFFFF), block, sizeof block);
  set_ax(r, VBE_OK);
}

void mode_info(Machine& m, RealModeRegs& r) {
  const CardMode* mode = find_mode(m, static_cast<uint16_t>(r.ecx & 0x3FFF));
  if (!mode) {
    set_ax(r, VBE_FAILED);  // the caller's buffer keeps what it held
    return;
  }
  const uint32_t pitch = mode->width * bytes_per_pixel(*mode);
  const uint64_t page = uint64_t{pitch} * mode->height;
  const uint64_t pages = page ? reported_memory(m) / page : 0;
  uint8_t block[256] = {};
  put16(block + 0, mode->attributes);
  block[2] = 0x07;  // window A: present, readable, writable
  put16(block + 4, m.config.window_granularity_kib);
  put16(block + 6, 64);
  put16(block + 8, 0xA000);
  put16(block + 16, pitch);
  put16(block + 18, mode->width);
  put16(block + 20, mode->height);
  block[22] = 8;
  block[23] = 16;
  block[24] = 1;
  block[25] = mode->bpp;
  block[26] = 1;
  block[27] = mode->memory_model;
  block[29] = static_cast<uint8_t>(pages > 0 ? (pages - 1 > 255 ? 255 : pages - 1) : 0);
  block[30] = 1;
  const uint8_t blue_pos = 0, green_pos = mode->blue_mask;
  const uint8_t red_pos = static_cast<uint8_t>(mode->blue_mask + mode->green_mask);
  const int used = mode->red_mask + mode->green_mask + mode->blue_mask;
  block[31] = mode->red_mask;
  block[32] = mode->red_mask ? red_pos : 0;
  block[33] = mode->green_mask;
  block[34] = mode->green_mask ? green_pos : 0;
  block[35] = mode->blue_mask;
  block[36] = blue_pos;
  if (used > 0 && used < mode->bpp) {
    block[37] = static_cast<uint8_t>(mode->bpp - used);
    block[38] = static_cast<uint8_t>(used);
  }
  put32(block + 40, (mode->attributes & MODE_ATTR_LFB) ? m.config.lfb_base : 0);
  pc_mem_write(uint32_t{r.es} * 16 + (r.edi & 0xFFFF), block, sizeof block);
  set_ax(r, VBE_OK);
}

void enter_mode(Machine& m, CardKind kind, uint16_t number, const CardMode* vbe_mode, bool keep) {
  m.kind = kind;
  m.mode = number;
  m.vbe_mode = vbe_mode;
  m.window_pos = 0;
  if (kind == CardKind::TEXT) {
    card_load_text_registers(m);
    if (!keep)
      for (uint32_t i = 0; i < 80 * 25; ++i) pc_mem_write(TEXT_MEMORY + 2 * i, "\x20\x07", 2);
  } else {
    card_load_mode13_registers(m);
    if (!keep) {
      const uint32_t clear = kind == CardKind::VGA ? VGA_MEMORY_BYTES : m.vram_size;
      std::memset(m.vram.get(), 0, clear);
    }
  }
  m.vga.dac_write_step = 0;
  m.vga.dac_read_step = 0;
  card_load_default_palette(m);
  card_mode_changed(kind != CardKind::TEXT);
}

bool set_bios_mode(Machine& m, uint8_t al) {
  const bool keep = al & 0x80;
  switch (al & 0x7F) {
    case BIOS_MODE_TEXT:
      enter_mode(m, CardKind::TEXT, BIOS_MODE_TEXT, nullptr, keep);
      return true;
    case BIOS_MODE_13H:
      enter_mode(m, CardKind::VGA, BIOS_MODE_13H, nullptr, keep);
      return true;
    default:
      return false;
  }
}

bool set_vbe_mode(Machine& m, uint16_t bx) {
  const uint16_t number = bx & 0x3FFF;
  const bool keep = bx & MODE_FLAG_KEEP;
  if (number < 0x100) return set_bios_mode(m, static_cast<uint8_t>(number | (keep ? 0x80 : 0)));
  const CardMode* mode = find_mode(m, number);
  if (!mode) return false;
  if ((bx & MODE_FLAG_LFB) && !(mode->attributes & MODE_ATTR_LFB)) return false;
  const uint64_t need = uint64_t{mode->width} * mode->height * bytes_per_pixel(*mode);
  if (need > reported_memory(m) || need > m.vram_size) return false;
  enter_mode(m, CardKind::VBE, number, mode, keep);
  return true;
}

void set_palette(Machine& m, RealModeRegs& r) {
  const uint8_t sub = r.ebx & 0xFF;
  const uint32_t count = r.ecx & 0xFFFF, first = r.edx & 0xFFFF;
  if ((sub != 0x00 && sub != 0x80 && sub != 0x01) || first + count > 256) {
    set_ax(r, VBE_FAILED);
    return;
  }
  const uint32_t table = uint32_t{r.es} * 16 + (r.edi & 0xFFFF);
  for (uint32_t i = 0; i < count; ++i) {
    uint8_t e[4];
    const int index = static_cast<int>(first + i);
    if (sub == 0x01) {
      pc_mem_read(table + 4 * i, e, 4);
      e[0] = m.vga.dac[index][2];
      e[1] = m.vga.dac[index][1];
      e[2] = m.vga.dac[index][0];
      pc_mem_write(table + 4 * i, e, 4);
    } else {
      pc_mem_read(table + 4 * i, e, 4);
      card_store_dac(m, index, e[2], e[1], e[0]);
    }
  }
  set_ax(r, VBE_OK);
}

void vbe_function(Machine& m, RealModeRegs& r) {
  switch (r.eax & 0xFF) {
    case 0x00:
      controller_info(m, r);
      break;
    case 0x01:
      mode_info(m, r);
      break;
    case 0x02:
      set_ax(r, set_vbe_mode(m, static_cast<uint16_t>(r.ebx)) ? VBE_OK : VBE_FAILED);
      break;
    case 0x03:
      r.ebx = (r.ebx & 0xFFFF0000u) | m.mode;
      set_ax(r, VBE_OK);
      break;
    case 0x05: {
      const uint8_t bh = (r.ebx >> 8) & 0xFF, bl = r.ebx & 0xFF;
      if (bl != 0 || bh > 1) {  // only window A exists
        set_ax(r, VBE_FAILED);
      } else if (bh == 0) {
        m.window_pos = r.edx & 0xFFFF;
        set_ax(r, VBE_OK);
      } else {
        r.edx = (r.edx & 0xFFFF0000u) | (m.window_pos & 0xFFFF);
        set_ax(r, VBE_OK);
      }
      break;
    }
    case 0x09:
      set_palette(m, r);
      break;
    default:
      break;  // AL stays as it was: not supported
  }
}

}  // namespace

void video_bios(RealModeRegs& r) {
  Machine& m = machine();
  const uint8_t ah = (r.eax >> 8) & 0xFF;
  if (ah == 0x4F) {
    vbe_function(m, r);
  } else if (ah == 0x00) {
    set_bios_mode(m, r.eax & 0xFF);
  } else if (ah == 0x0F) {
    const uint8_t mode = m.kind == CardKind::VBE ? 0x62 : static_cast<uint8_t>(m.mode);
    const uint8_t columns = m.kind == CardKind::TEXT ? 80 : 40;
    set_ax(r, uint32_t{columns} << 8 | mode);
    r.ebx &= 0xFFFF00FFu;
  }
}

void pm_int10(Int10Regs* regs) {
  RealModeRegs r = {};
  r.eax = regs->eax;
  r.ebx = regs->ebx;
  r.ecx = regs->ecx;
  r.edx = regs->edx;
  video_bios(r);
  regs->eax = r.eax;
  regs->ebx = r.ebx;
  regs->ecx = r.ecx;
  regs->edx = r.edx;
}
