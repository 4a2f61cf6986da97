// The emulated PC's linear address space: resolves each linear address to
// conventional RAM, the VGA window, mapped video memory or nothing.
#include "platform/pc/pc_memory.h"

#include <algorithm>
#include <cstring>

#include "platform/pc/card_state.h"

namespace {

inline constexpr uint64_t ADDRESS_SPACE = uint64_t{1} << 32;

enum class Span : uint8_t { RAM, WINDOW, NONE };

// Where an address lands and how many bytes from there on land alike.
struct Place {
  Span kind;
  uint8_t* ptr;     // RAM: the host byte
  uint32_t window;  // WINDOW: offset into A0000h
  uint64_t run;     // bytes of the same kind from here, at least 1
};

Place conventional_place(Machine& m, uint32_t addr) {
  if (addr >= VGA_WINDOW_BASE && addr < VGA_WINDOW_BASE + VGA_WINDOW_BYTES)
    return {Span::WINDOW, nullptr, addr - VGA_WINDOW_BASE, VGA_WINDOW_BASE + VGA_WINDOW_BYTES - addr};
  const uint32_t end = addr < VGA_WINDOW_BASE ? VGA_WINDOW_BASE : PC_CONVENTIONAL_BYTES;
  return {Span::RAM, m.conventional.get() + addr, 0, end - addr};
}

Place physical_place(Machine& m, uint64_t phys) {
  const uint64_t base = m.config.lfb_base;
  if (phys >= base && phys < base + m.vram_size)
    return {Span::RAM, m.vram.get() + (phys - base), 0, base + m.vram_size - phys};
  if (phys < PC_CONVENTIONAL_BYTES) return conventional_place(m, static_cast<uint32_t>(phys));
  const uint64_t next = phys < base ? base : ADDRESS_SPACE * 2;
  return {Span::NONE, nullptr, 0, next - phys};
}

Place linear_place(Machine& m, uint64_t linear) {
  if (linear < PC_CONVENTIONAL_BYTES) return conventional_place(m, static_cast<uint32_t>(linear));
  uint64_t next = ADDRESS_SPACE;
  for (const Mapping& map : m.mappings) {
    const uint64_t start = map.linear, end = start + map.size;
    if (linear >= start && linear < end) {
      Place p = physical_place(m, map.physical + (linear - start));
      p.run = std::min(p.run, end - linear);
      return p;
    }
    if (start > linear) next = std::min(next, start);
  }
  return {Span::NONE, nullptr, 0, next - linear};
}

// Walks [linear, linear + n) place by place; fn(place, host offset, bytes).
template <typename Fn>
void walk(uint32_t linear, uint32_t n, Fn fn) {
  Machine& m = machine();
  uint64_t at = linear, done = 0;
  while (done < n && at < ADDRESS_SPACE) {
    Place p = linear_place(m, at);
    const uint64_t k = std::min<uint64_t>(p.run, n - done);
    fn(m, p, static_cast<uint32_t>(done), static_cast<uint32_t>(k));
    at += k;
    done += k;
  }
}

}  // namespace

void pc_mem_read(uint32_t linear, void* dst, uint32_t n) {
  uint8_t* out = static_cast<uint8_t*>(dst);
  std::memset(out, 0xFF, n);
  walk(linear, n, [out](Machine& m, const Place& p, uint32_t at, uint32_t k) {
    if (p.kind == Span::RAM) std::memcpy(out + at, p.ptr, k);
    if (p.kind == Span::WINDOW) vga_window_read(m, p.window, out + at, k);
  });
}

void pc_mem_write(uint32_t linear, const void* src, uint32_t n) {
  const uint8_t* in = static_cast<const uint8_t*>(src);
  walk(linear, n, [in](Machine& m, const Place& p, uint32_t at, uint32_t k) {
    if (p.kind == Span::RAM) std::memcpy(p.ptr, in + at, k);
    if (p.kind == Span::WINDOW) vga_window_write(m, p.window, in + at, k);
  });
}

void pc_mem_fill(uint32_t linear, uint8_t value, uint32_t n) {
  walk(linear, n, [value](Machine& m, const Place& p, uint32_t, uint32_t k) {
    if (p.kind == Span::RAM) std::memset(p.ptr, value, k);
    if (p.kind == Span::WINDOW) vga_window_fill(m, p.window, value, k);
  });
}

uint8_t* pc_linear_ptr(uint32_t linear, uint32_t n) {
  Place p = linear_place(machine(), linear);
  if (p.kind != Span::RAM || p.run < n) return nullptr;
  return p.ptr;
}
