// DPMI services of the emulated PC: a first-fit allocator over the free
// conventional memory, real-mode interrupt calls and physical mappings.
#include "platform/pc/dpmi.h"

#include <algorithm>

#include "platform/pc/bios.h"
#include "platform/pc/card_state.h"

namespace {

// DOS's own area ends here; what lies above, up to the VGA window, is free.
inline constexpr uint32_t FIRST_FREE_SEGMENT = 0x1000;
inline constexpr uint32_t END_FREE_SEGMENT = 0xA000;

}  // namespace

bool dpmi_alloc_dos(uint16_t paragraphs, uint16_t* segment, uint16_t* selector) {
  Machine& m = machine();
  *segment = 0;
  *selector = 0;
  if (paragraphs == 0) return false;
  std::vector<DosBlock>& blocks = m.dos_blocks;
  std::sort(blocks.begin(), blocks.end(),
            [](const DosBlock& a, const DosBlock& b) { return a.segment < b.segment; });
  uint32_t at = FIRST_FREE_SEGMENT;
  for (const DosBlock& b : blocks) {
    if (b.segment >= at + paragraphs) break;
    at = std::max<uint32_t>(at, b.segment + b.paragraphs);
  }
  if (at + paragraphs > END_FREE_SEGMENT) return false;
  const uint16_t sel = m.next_selector;
  m.next_selector = static_cast<uint16_t>(m.next_selector + 8);
  blocks.push_back({static_cast<uint16_t>(at), paragraphs, sel});
  *segment = static_cast<uint16_t>(at);
  *selector = sel;
  return true;
}

bool dpmi_free_dos(uint16_t selector) {
  std::vector<DosBlock>& blocks = machine().dos_blocks;
  auto it = std::find_if(blocks.begin(), blocks.end(),
                         [selector](const DosBlock& b) { return b.selector == selector; });
  if (it == blocks.end()) return false;
  blocks.erase(it);
  return true;
}

uint32_t dpmi_selector_base(uint16_t selector) {
  for (const DosBlock& b : machine().dos_blocks)
    if (b.selector == selector) return uint32_t{b.segment} * 16;
  return 0;
}

bool dpmi_real_int(uint8_t interrupt, uint16_t, RealModeRegs* regs) {
  if (interrupt != 0x10) {
    regs->flags |= REAL_FLAG_CARRY;
    return false;
  }
  video_bios(*regs);
  return true;
}

bool dpmi_map_physical(uint32_t physical, uint32_t size, uint32_t* linear) {
  Machine& m = machine();
  if (size == 0) return false;
  // Mappings are laid one after the other, page-aligned, well away from
  // the first megabyte, so a linear address never equals its physical one.
  const uint64_t rounded = (uint64_t{size} + 0xFFF) & ~uint64_t{0xFFF};
  if (m.next_linear + rounded > (uint64_t{1} << 32)) return false;
  const uint32_t at = static_cast<uint32_t>(m.next_linear);
  m.mappings.push_back({at, physical, size});
  m.next_linear += rounded;
  *linear = at;
  return true;
}

uint32_t dpmi_mapping_size(uint32_t linear) {
  for (const Mapping& map : machine().mappings)
    if (map.linear == linear) return map.size;
  return 0;
}
