// Port I/O of the emulated PC, as DOS code reached the VGA: the DAC (3C7h-
// 3C9h), miscellaneous output (3C2h/3CCh), sequencer (3C4h/3C5h), graphics
// controller (3CEh/3CFh), CRT controller (3D4h/3D5h) and input status (3DAh).
#pragma once

#include <cstdint>

// The VGA's ports, as DOS code addressed them.
inline constexpr uint16_t VGA_MISC_WRITE = 0x3C2;  // miscellaneous output, written
inline constexpr uint16_t VGA_SEQ_INDEX = 0x3C4;   // sequencer index, then its data
inline constexpr uint16_t VGA_SEQ_DATA = 0x3C5;
inline constexpr uint16_t VGA_DAC_READ_INDEX = 0x3C7;   // DAC entry to read from
inline constexpr uint16_t VGA_DAC_WRITE_INDEX = 0x3C8;  // DAC entry to write to
inline constexpr uint16_t VGA_DAC_DATA = 0x3C9;         // red, green, blue, then the next entry
inline constexpr uint16_t VGA_MISC_READ = 0x3CC;        // miscellaneous output, read back
inline constexpr uint16_t VGA_GC_INDEX = 0x3CE;         // graphics controller index, then its data
inline constexpr uint16_t VGA_GC_DATA = 0x3CF;
inline constexpr uint16_t VGA_CRTC_INDEX = 0x3D4;  // CRT controller index, then its data
inline constexpr uint16_t VGA_CRTC_DATA = 0x3D5;
inline constexpr uint16_t VGA_INPUT_STATUS = 0x3DA;  // input status 1: bit 3 is the retrace

void outp(uint16_t port, uint8_t value);
uint8_t inp(uint16_t port);
// A 16-bit write: the low byte to port, the high byte to port + 1 (the
// index/data pairs take an index and its value in one go).
void outpw(uint16_t port, uint16_t value);

// Input status 1 (3DAh) bit 3 is set during vertical retrace. In real time
// it follows a clock at the display rate (the host's display rate, 70 Hz when
// unknown), in the last twentieth of each period. In virtual time or with
// the offscreen monitor nothing waits on a clock: the bit flips on every
// read, so a wait for the end and then the start of a retrace takes two reads.
inline constexpr uint8_t INPUT_STATUS_RETRACE = 0x08;
