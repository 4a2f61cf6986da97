// The emulated card's video BIOS (interrupt 10h): the VBE 2.0 functions
// 4F00h-4F05h and 4F09h, and the standard mode sets 03h and 13h.
#pragma once

#include <cstdint>

#include "platform/pc/dpmi.h"

// The registers of an interrupt issued directly from protected mode (the
// DPMI host reflects it to the BIOS); functions that take a buffer in ES:DI
// go through dpmi_real_int instead.
struct Int10Regs {
  uint32_t eax;
  uint32_t ebx;
  uint32_t ecx;
  uint32_t edx;
};

// int 10h from protected mode: 4F02h (set VBE mode, BX = mode | 0x4000 for
// the linear frame buffer, | 0x8000 to keep video memory), 4F03h, 4F05h
// (window A position), AH = 00h (set mode AL: 03h or 13h; bit 7 keeps video
// memory), AH = 0Fh. VBE functions answer AX = 004Fh on success, 014Fh on failure.
void pm_int10(Int10Regs* regs);

// What interrupt 10h does with a real-mode register set; ES:DI addresses
// the caller's buffer for 4F00h, 4F01h and 4F09h.
void video_bios(RealModeRegs& regs);
