// The DPMI 0.9 services the display code calls, answered by the emulated PC:
// conventional-memory blocks, real-mode interrupt calls and physical mapping.
#pragma once

#include <cstdint>

// The real-mode call structure of DPMI function 0300h, byte for byte.
#pragma pack(push, 1)
struct RealModeRegs {
  uint32_t edi;
  uint32_t esi;
  uint32_t ebp;
  uint32_t reserved;
  uint32_t ebx;
  uint32_t edx;
  uint32_t ecx;
  uint32_t eax;
  uint16_t flags;
  uint16_t es;
  uint16_t ds;
  uint16_t fs;
  uint16_t gs;
  uint16_t ip;
  uint16_t cs;
  uint16_t sp;
  uint16_t ss;
};
#pragma pack(pop)
static_assert(sizeof(RealModeRegs) == 50, "DPMI 0.9 lays the structure out in 50 bytes");

// The carry flag in RealModeRegs::flags, set by a real-mode handler that failed.
inline constexpr uint16_t REAL_FLAG_CARRY = 0x0001;

// 0100h: a block of conventional memory; false (and both outputs 0) when no
// free run of that many paragraphs is left below A0000h.
bool dpmi_alloc_dos(uint16_t paragraphs, uint16_t* segment, uint16_t* selector);
// 0101h: gives a block back; false for a selector that names no block.
bool dpmi_free_dos(uint16_t selector);
// 0006h: the linear base address of a selector from dpmi_alloc_dos (0 for others).
uint32_t dpmi_selector_base(uint16_t selector);
// 0300h: simulates a real-mode interrupt. Only interrupt 10h (the video BIOS)
// is present; others set the carry flag and do nothing. stack_words is
// accepted for the caller's sake and ignored (no stack is needed).
bool dpmi_real_int(uint8_t interrupt, uint16_t stack_words, RealModeRegs* regs);
// 0800h: maps size bytes of physical memory and returns their linear address;
// false (*linear untouched) for a size of 0 or when the address space is full.
bool dpmi_map_physical(uint32_t physical, uint32_t size, uint32_t* linear);

// Looks up a mapping made by dpmi_map_physical: its size for a linear base
// address, 0 if none starts there (for tests and diagnostics).
uint32_t dpmi_mapping_size(uint32_t linear);
