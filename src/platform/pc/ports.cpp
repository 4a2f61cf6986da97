// The VGA's port-level state machines: DAC index and component counters,
// indexed register files with the CRTC write protection, and the retrace bit.
#include "platform/pc/ports.h"

#include <chrono>
#include <cmath>

#include "platform/pc/card_state.h"

namespace {

bool retrace_now(VgaRegisters& v) {
  const CardHooks& hooks = card_hooks();
  if (hooks.retrace_per_read) return (v.retrace_reads++ & 1) != 0;
  double hz = hooks.display_hz ? hooks.display_hz() : 0;
  if (hz <= 0) hz = CARD_FALLBACK_HZ;
  const double t = std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
  const double phase = t * hz - std::floor(t * hz);
  return phase >= 0.95;
}

void crtc_write(VgaRegisters& v, uint8_t value) {
  const uint8_t index = v.crtc_index;
  if (index >= sizeof v.crtc) return;
  // Bit 7 of 11h locks 00h-07h, except the line-compare bit 4 of 07h.
  if ((v.crtc[0x11] & 0x80) && index <= 0x07) {
    if (index == 0x07) v.crtc[0x07] = static_cast<uint8_t>((v.crtc[0x07] & ~0x10) | (value & 0x10));
    return;
  }
  v.crtc[index] = value;
}

void dac_data_write(Machine& m, uint8_t value) {
  VgaRegisters& v = m.vga;
  v.dac_latch[v.dac_write_step++] = value;
  if (v.dac_write_step < 3) return;
  v.dac_write_step = 0;
  card_store_dac(m, v.dac_write_index, v.dac_latch[0], v.dac_latch[1], v.dac_latch[2]);
  ++v.dac_write_index;  // wraps from 255 to 0, as the 8-bit counter does
}

uint8_t dac_data_read(VgaRegisters& v) {
  const uint8_t value = v.dac[v.dac_read_index][v.dac_read_step++];
  if (v.dac_read_step == 3) {
    v.dac_read_step = 0;
    ++v.dac_read_index;
  }
  return value;
}

}  // namespace

void outp(uint16_t port, uint8_t value) {
  Machine& m = machine();
  VgaRegisters& v = m.vga;
  switch (port) {
    case VGA_MISC_WRITE:
      v.misc = value;
      break;
    case VGA_SEQ_INDEX:
      v.seq_index = value;
      break;
    case VGA_SEQ_DATA:
      if (v.seq_index < sizeof v.seq) v.seq[v.seq_index] = value;
      break;
    case VGA_DAC_READ_INDEX:
      v.dac_read_index = value;
      v.dac_read_step = 0;
      break;
    case VGA_DAC_WRITE_INDEX:
      v.dac_write_index = value;
      v.dac_write_step = 0;
      break;
    case VGA_DAC_DATA:
      dac_data_write(m, value);
      break;
    case VGA_GC_INDEX:
      v.gc_index = value;
      break;
    case VGA_GC_DATA:
      if (v.gc_index < sizeof v.gc) v.gc[v.gc_index] = value;
      break;
    case VGA_CRTC_INDEX:
      v.crtc_index = value;
      break;
    case VGA_CRTC_DATA:
      crtc_write(v, value);
      break;
    default:
      break;
  }
}

uint8_t inp(uint16_t port) {
  Machine& m = machine();
  VgaRegisters& v = m.vga;
  switch (port) {
    case VGA_SEQ_INDEX:
      return v.seq_index;
    case VGA_SEQ_DATA:
      return v.seq_index < sizeof v.seq ? v.seq[v.seq_index] : 0xFF;
    case VGA_DAC_WRITE_INDEX:
      return v.dac_write_index;
    case VGA_DAC_DATA:
      return dac_data_read(v);
    case VGA_MISC_READ:
      return v.misc;
    case VGA_GC_INDEX:
      return v.gc_index;
    case VGA_GC_DATA:
      return v.gc_index < sizeof v.gc ? v.gc[v.gc_index] : 0xFF;
    case VGA_CRTC_INDEX:
      return v.crtc_index;
    case VGA_CRTC_DATA:
      return v.crtc_index < sizeof v.crtc ? v.crtc[v.crtc_index] : 0xFF;
    case VGA_INPUT_STATUS:
      return retrace_now(v) ? (INPUT_STATUS_RETRACE | 0x01) : 0x00;
    default:
      return 0xFF;
  }
}

void outpw(uint16_t port, uint16_t value) {
  outp(port, static_cast<uint8_t>(value));
  outp(static_cast<uint16_t>(port + 1), static_cast<uint8_t>(value >> 8));
}
