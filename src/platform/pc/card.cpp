// The emulated video card: installing a card, its register defaults, the
// BIOS palette, the DAC and the A0000h window in its three decodings.
#include <cstring>

#include "platform/pc/card_state.h"

namespace {

std::unique_ptr<Machine> current;

// The card of the show's time: 4 MiB and the usual VBE 2.0 mode list.
const CardMode DEFAULT_MODES[] = {
    {0x100, 640, 400, 8, 0, 0, 0, MODE_ATTR_LFB_GRAPHICS, MEMORY_MODEL_PACKED},
    {0x101, 640, 480, 8, 0, 0, 0, MODE_ATTR_LFB_GRAPHICS, MEMORY_MODEL_PACKED},
    {0x103, 800, 600, 8, 0, 0, 0, MODE_ATTR_LFB_GRAPHICS, MEMORY_MODEL_PACKED},
    {0x10D, 320, 200, 15, 5, 5, 5, MODE_ATTR_LFB_GRAPHICS, MEMORY_MODEL_DIRECT},
    {0x10E, 320, 200, 16, 5, 6, 5, MODE_ATTR_LFB_GRAPHICS, MEMORY_MODEL_DIRECT},
    {0x10F, 320, 200, 24, 8, 8, 8, MODE_ATTR_LFB_GRAPHICS, MEMORY_MODEL_DIRECT},
    {0x110, 640, 480, 15, 5, 5, 5, MODE_ATTR_LFB_GRAPHICS, MEMORY_MODEL_DIRECT},
    {0x111, 640, 480, 16, 5, 6, 5, MODE_ATTR_LFB_GRAPHICS, MEMORY_MODEL_DIRECT},
    {0x112, 640, 480, 24, 8, 8, 8, MODE_ATTR_LFB_GRAPHICS, MEMORY_MODEL_DIRECT},
    {0x120, 320, 240, 15, 5, 5, 5, MODE_ATTR_LFB_GRAPHICS, MEMORY_MODEL_DIRECT},
    {0x121, 320, 240, 16, 5, 6, 5, MODE_ATTR_LFB_GRAPHICS, MEMORY_MODEL_DIRECT},
    {0x122, 320, 240, 24, 8, 8, 8, MODE_ATTR_LFB_GRAPHICS, MEMORY_MODEL_DIRECT},
};

const char OEM_STRING[] = "Emulated VBE 2.0 adapter";

// The sixteen EGA colours that open the BIOS palette.
const uint8_t EGA_COLOURS[16][3] = {
    {0, 0, 0},    {0, 0, 42},   {0, 42, 0},   {0, 42, 42},  {42, 0, 0},   {42, 0, 42},
    {42, 21, 0},  {42, 42, 42}, {21, 21, 21}, {21, 21, 63}, {21, 63, 21}, {21, 63, 63},
    {63, 21, 21}, {63, 21, 63}, {63, 63, 21}, {63, 63, 63},
};
const uint8_t GREY_STEPS[16] = {0, 5, 8, 11, 14, 17, 20, 24, 28, 32, 36, 40, 45, 50, 56, 63};
// The nine hue rings of the BIOS palette: five levels each, from the
// component that is off to the one that is full, for three intensities
// times three saturations.
const uint8_t HUE_LEVELS[9][5] = {
    {0, 16, 31, 47, 63}, {31, 39, 47, 55, 63}, {45, 49, 54, 58, 63},
    {0, 7, 14, 21, 28},  {14, 17, 21, 24, 28}, {20, 22, 24, 26, 28},
    {0, 4, 8, 12, 16},   {8, 10, 12, 14, 16},  {11, 12, 13, 15, 16},
};

// Text mode 03h and mode 13h register sets of a standard VGA BIOS.
const uint8_t TEXT_SEQ[5] = {0x03, 0x00, 0x03, 0x00, 0x02};
const uint8_t TEXT_CRTC[0x19] = {0x5F, 0x4F, 0x50, 0x82, 0x55, 0x81, 0xBF, 0x1F, 0x00, 0x4F, 0x0D, 0x0E, 0x00,
                                 0x00, 0x00, 0x00, 0x9C, 0x8E, 0x8F, 0x28, 0x1F, 0x96, 0xB9, 0xA3, 0xFF};
const uint8_t TEXT_GC[9] = {0x00, 0x00, 0x00, 0x00, 0x00, 0x10, 0x0E, 0x00, 0xFF};
const uint8_t MODE13_SEQ[5] = {0x03, 0x01, 0x0F, 0x00, 0x0E};
const uint8_t MODE13_CRTC[0x19] = {0x5F, 0x4F, 0x50, 0x82, 0x54, 0x80, 0xBF, 0x1F, 0x00,
                                   0x41, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x9C, 0x8E,
                                   0x8F, 0x28, 0x40, 0x96, 0xB9, 0xA3, 0xFF};
const uint8_t MODE13_GC[9] = {0x00, 0x00, 0x00, 0x00, 0x00, 0x40, 0x05, 0x0F, 0xFF};

void write_rom(Machine& m) {
  uint8_t* mem = m.conventional.get();
  mem[VIDEO_ROM_BASE] = 0x55;
  mem[VIDEO_ROM_BASE + 1] = 0xAA;
  std::memcpy(mem + VIDEO_ROM_OEM_STRING, OEM_STRING, sizeof OEM_STRING);
  std::vector<uint16_t> list = m.config.mode_list;
  if (list.empty()) {
    for (const CardMode& mode : m.config.modes) list.push_back(mode.number);
    list.push_back(0xFFFF);
  }
  // What does not fit in the ROM is cut; the rest of the ROM reads as zeros.
  const size_t room = (VIDEO_ROM_END - VIDEO_ROM_MODE_LIST) / 2;
  if (list.size() > room) list.resize(room);
  for (size_t i = 0; i < list.size(); ++i) {
    mem[VIDEO_ROM_MODE_LIST + 2 * i] = static_cast<uint8_t>(list[i]);
    mem[VIDEO_ROM_MODE_LIST + 2 * i + 1] = static_cast<uint8_t>(list[i] >> 8);
  }
}

// Plane offset o of plane p lives at vram[o * 4 + p]; o wraps at 64 KiB.
inline uint32_t planar_index(uint32_t offset, uint32_t plane) {
  return ((offset & (VGA_PLANE_BYTES - 1)) << 2) | plane;
}

// Where window A starts in video memory: its position counts granules.
inline uint64_t window_base(const Machine& m) {
  return uint64_t{m.window_pos} * m.config.window_granularity_kib * 1024;
}

CardHooks hooks;

}  // namespace

void card_set_hooks(const CardHooks& h) { hooks = h; }
const CardHooks& card_hooks() { return hooks; }

void card_mode_changed(bool graphics) {
  if (hooks.mode_changed) hooks.mode_changed(graphics);
}

CardConfig card_default_config() {
  CardConfig c;
  c.modes.assign(std::begin(DEFAULT_MODES), std::end(DEFAULT_MODES));
  return c;
}

void pc_install_card(const CardConfig& config) {
  card_mode_changed(false);
  auto m = std::make_unique<Machine>();
  m->config = config;
  m->conventional = std::make_unique<uint8_t[]>(PC_CONVENTIONAL_BYTES);
  // The VGA's 256 KiB of planes are part of video memory whatever the card reports.
  uint64_t bytes = uint64_t{config.memory_blocks} * 65536;
  if (bytes < VGA_MEMORY_BYTES) bytes = VGA_MEMORY_BYTES;
  m->vram_size = static_cast<uint32_t>(bytes);
  m->vram = std::make_unique<uint8_t[]>(m->vram_size);
  write_rom(*m);
  card_load_text_registers(*m);
  card_load_default_palette(*m);
  current = std::move(m);
}

void pc_install_default_card() { pc_install_card(card_default_config()); }

Machine& machine() {
  if (!current) pc_install_default_card();
  return *current;
}

uint16_t card_current_mode() { return machine().mode; }
uint8_t* card_vram() { return machine().vram.get(); }
uint32_t card_window_position() { return machine().window_pos; }

void card_dac_entry(int index, uint8_t rgb[3]) {
  const uint8_t* e = machine().vga.dac[index & 0xFF];
  rgb[0] = e[0];
  rgb[1] = e[1];
  rgb[2] = e[2];
}

void card_store_dac(Machine& m, int index, uint8_t r, uint8_t g, uint8_t b) {
  // The DAC keeps six bits per component; a monitor shows 63 as full white.
  r &= 0x3F;
  g &= 0x3F;
  b &= 0x3F;
  uint8_t* e = m.vga.dac[index & 0xFF];
  e[0] = r;
  e[1] = g;
  e[2] = b;
  auto wide = [](uint32_t v) { return (v * 255 + 31) / 63; };
  m.vga.dac_rgb[index & 0xFF] = wide(r) | wide(g) << 8 | wide(b) << 16;
}

void card_load_default_palette(Machine& m) {
  for (int i = 0; i < 16; ++i) card_store_dac(m, i, EGA_COLOURS[i][0], EGA_COLOURS[i][1], EGA_COLOURS[i][2]);
  for (int i = 0; i < 16; ++i) card_store_dac(m, 16 + i, GREY_STEPS[i], GREY_STEPS[i], GREY_STEPS[i]);
  // Each ring walks blue -> magenta -> red -> yellow -> green -> cyan -> blue
  // in 24 steps: one component rises or falls by a level per step.
  for (int ring = 0; ring < 9; ++ring) {
    const uint8_t* lv = HUE_LEVELS[ring];
    int level[3] = {0, 0, 4};  // red, green, blue as indices into lv
    static const int8_t moves[6][2] = {{0, +1}, {2, -1}, {1, +1}, {0, -1}, {2, +1}, {1, -1}};
    for (int step = 0; step < 24; ++step) {
      card_store_dac(m, 32 + ring * 24 + step, lv[level[0]], lv[level[1]], lv[level[2]]);
      const int8_t* mv = moves[step / 4];
      level[mv[0]] += mv[1];
    }
  }
  for (int i = 248; i < 256; ++i) card_store_dac(m, i, 0, 0, 0);
}

void card_load_text_registers(Machine& m) {
  VgaRegisters& v = m.vga;
  v.misc = 0x67;
  std::memcpy(v.seq, TEXT_SEQ, sizeof TEXT_SEQ);
  std::memcpy(v.crtc, TEXT_CRTC, sizeof TEXT_CRTC);
  std::memcpy(v.gc, TEXT_GC, sizeof TEXT_GC);
}

void card_load_mode13_registers(Machine& m) {
  VgaRegisters& v = m.vga;
  v.misc = 0x63;
  std::memcpy(v.seq, MODE13_SEQ, sizeof MODE13_SEQ);
  std::memcpy(v.crtc, MODE13_CRTC, sizeof MODE13_CRTC);
  std::memcpy(v.gc, MODE13_GC, sizeof MODE13_GC);
}

// Window A decodes CPU addresses three ways: a VBE mode banks 64 KiB of video
// memory at the window position; chain-4 (mode 13h) spreads consecutive
// bytes over the four planes; unchained, every plane enabled in the map mask
// takes the byte at the same plane offset.
void vga_window_write(Machine& m, uint32_t offset, const uint8_t* src, uint32_t n) {
  uint8_t* vram = m.vram.get();
  if (m.kind == CardKind::VBE) {
    uint64_t at = window_base(m) + offset;
    for (uint32_t i = 0; i < n; ++i, ++at)
      if (at < m.vram_size) vram[at] = src[i];
    return;
  }
  if (m.vga.seq[4] & 0x08) {
    for (uint32_t i = 0; i < n; ++i) vram[(offset + i) & (VGA_MEMORY_BYTES - 1)] = src[i];
    return;
  }
  const uint8_t mask = m.vga.seq[2] & 0x0F;
  for (uint32_t p = 0; p < 4; ++p) {
    if (!(mask & (1u << p))) continue;
    for (uint32_t i = 0; i < n; ++i) vram[planar_index(offset + i, p)] = src[i];
  }
}

void vga_window_fill(Machine& m, uint32_t offset, uint8_t value, uint32_t n) {
  uint8_t chunk[256];
  std::memset(chunk, value, sizeof chunk);
  while (n) {
    uint32_t k = n < sizeof chunk ? n : static_cast<uint32_t>(sizeof chunk);
    vga_window_write(m, offset, chunk, k);
    offset += k;
    n -= k;
  }
}

void vga_window_read(Machine& m, uint32_t offset, uint8_t* dst, uint32_t n) {
  const uint8_t* vram = m.vram.get();
  if (m.kind == CardKind::VBE) {
    uint64_t at = window_base(m) + offset;
    for (uint32_t i = 0; i < n; ++i, ++at) dst[i] = at < m.vram_size ? vram[at] : 0xFF;
    return;
  }
  if (m.vga.seq[4] & 0x08) {
    for (uint32_t i = 0; i < n; ++i) dst[i] = vram[(offset + i) & (VGA_MEMORY_BYTES - 1)];
    return;
  }
  // Unchained reads come from the plane the graphics controller's read map selects.
  const uint32_t plane = m.vga.gc[4] & 3;
  for (uint32_t i = 0; i < n; ++i) dst[i] = vram[planar_index(offset + i, plane)];
}
