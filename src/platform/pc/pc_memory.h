// The emulated PC's linear address space: the first megabyte (with the VGA
// window at A0000h) and the physical ranges mapped through DPMI above it.
#pragma once

#include <cstdint>

// Copies between host memory and linear addresses. Addresses that nothing
// backs read as 0xFF and swallow writes, as an open bus would; accesses in
// A0000h..AFFFFh go through the card's window (banked or planar).
void pc_mem_read(uint32_t linear, void* dst, uint32_t n);
void pc_mem_write(uint32_t linear, const void* src, uint32_t n);
void pc_mem_fill(uint32_t linear, uint8_t value, uint32_t n);

// A host pointer to n bytes at linear, when the whole range is plain memory
// (conventional RAM outside the VGA window, or mapped video memory); null
// otherwise. This is how the presentation code reaches the linear frame
// buffer at memcpy speed.
uint8_t* pc_linear_ptr(uint32_t linear, uint32_t n);
