// The VGA's port-level state machines: DAC index and component counters,
// indexed register files with the CRTC write protection, and the retrace bit.
#include "platform/ports.h"

#include <chrono>
#include <cmath>

#include "platform/card_state.h"
#include "platform/host.h"

namespace {

bool retrace_now(VgaRegisters& v) {
  const HostConfig& host = host_config();
  if (host.time == KitTime::VIRTUAL || host.monitor == MonitorKind::OFFSCREEN)
    return (v.retrace_reads++ & 1) != 0;
  double hz = host_display_hz();
  if (hz <= 0) hz = 70;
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
    case 0x3C2:
      v.misc = value;
      break;
    case 0x3C4:
      v.seq_index = value;
      break;
    case 0x3C5:
      if (v.seq_index < sizeof v.seq) v.seq[v.seq_index] = value;
      break;
    case 0x3C7:
      v.dac_read_index = value;
      v.dac_read_step = 0;
      break;
    case 0x3C8:
      v.dac_write_index = value;
      v.dac_write_step = 0;
      break;
    case 0x3C9:
      dac_data_write(m, value);
      break;
    case 0x3CE:
      v.gc_index = value;
      break;
    case 0x3CF:
      if (v.gc_index < sizeof v.gc) v.gc[v.gc_index] = value;
      break;
    case 0x3D4:
      v.crtc_index = value;
      break;
    case 0x3D5:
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
    case 0x3C4:
      return v.seq_index;
    case 0x3C5:
      return v.seq_index < sizeof v.seq ? v.seq[v.seq_index] : 0xFF;
    case 0x3C8:
      return v.dac_write_index;
    case 0x3C9:
      return dac_data_read(v);
    case 0x3CC:
      return v.misc;
    case 0x3CE:
      return v.gc_index;
    case 0x3CF:
      return v.gc_index < sizeof v.gc ? v.gc[v.gc_index] : 0xFF;
    case 0x3D4:
      return v.crtc_index;
    case 0x3D5:
      return v.crtc_index < sizeof v.crtc ? v.crtc[v.crtc_index] : 0xFF;
    case 0x3DA:
      return retrace_now(v) ? (INPUT_STATUS_RETRACE | 0x01) : 0x00;
    default:
      return 0xFF;
  }
}

void outpw(uint16_t port, uint16_t value) {
  outp(port, static_cast<uint8_t>(value));
  outp(static_cast<uint16_t>(port + 1), static_cast<uint8_t>(value >> 8));
}
