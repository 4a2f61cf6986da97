// VESA mode search, mode set and mapping against cards built for each case:
// list order, the linear-frame-buffer attribute, depth and mask tests, the
// 0xFFFF ends of the list and the size of the mapping.
#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

#include "display/vbe.h"
#include "platform/host/host.h"
#include "platform/pc/card.h"
#include "platform/pc/dpmi.h"
#include "platform/pc/pc_memory.h"

namespace {

constexpr uint16_t PLAIN_GRAPHICS = MODE_ATTR_LFB_GRAPHICS & ~MODE_ATTR_LFB;

CardMode mode(uint16_t number, uint16_t w, uint16_t h, uint8_t bpp,
              uint16_t attributes = MODE_ATTR_LFB_GRAPHICS, uint8_t model = MEMORY_MODEL_PACKED,
              uint8_t r = 0, uint8_t g = 0, uint8_t b = 0) {
  return {number, w, h, bpp, r, g, b, attributes, model};
}

class Vbe : public ::testing::Test {
 protected:
  void SetUp() override { host_configure(host_headless()); }
  void TearDown() override { host_configure(HostConfig{}); }

  // Installs a card and opens VBE on it.
  void open(const CardConfig& card) {
    pc_install_card(card);
    vbe_open();
  }
  void open(std::vector<CardMode> modes, std::vector<uint16_t> list = {}, uint16_t blocks = 64) {
    CardConfig card;
    card.modes = std::move(modes);
    card.mode_list = std::move(list);
    card.memory_blocks = blocks;
    open(card);
  }
};

TEST(RealModeRegs, HasTheDpmiLayout) {
  EXPECT_EQ(sizeof(RealModeRegs), 50u);
  EXPECT_EQ(offsetof(RealModeRegs, edi), 0u);
  EXPECT_EQ(offsetof(RealModeRegs, reserved), 12u);
  EXPECT_EQ(offsetof(RealModeRegs, eax), 28u);
  EXPECT_EQ(offsetof(RealModeRegs, flags), 32u);
  EXPECT_EQ(offsetof(RealModeRegs, es), 34u);
  EXPECT_EQ(offsetof(RealModeRegs, ss), 48u);
}

TEST_F(Vbe, DefaultCardOffersTheShowsModeAndMapsItsWholeMemory) {
  open(card_default_config());
  EXPECT_EQ(vbe_field16(vbe_info.bytes, VBE_INFO_VERSION), 0x0200);
  EXPECT_EQ(vbe_field16(vbe_info.bytes, VBE_INFO_MEMORY), 64);
  const CardConfig def = card_default_config();
  for (size_t i = 0; i < def.modes.size(); ++i) EXPECT_EQ(vbe_mode_list.modes[i], def.modes[i].number);
  EXPECT_EQ(vbe_mode_list.modes[def.modes.size()], VBE_NO_MODE);

  const uint16_t found = vbe_find_mode(640, 480, 8, 1);
  EXPECT_EQ(found, 0x101);
  EXPECT_EQ(lfb_physical, def.lfb_base);
  EXPECT_EQ(vbe_set_mode(found, 1), 0);
  EXPECT_EQ(card_current_mode(), 0x101);
  EXPECT_NE(lfb_linear, lfb_physical);
  EXPECT_EQ(dpmi_mapping_size(lfb_linear), 64u * 65536);
  // The mapping reaches the card's memory: a byte written at the last pixel
  // of the screen lands in video memory.
  const uint8_t v = 0x5C;
  pc_mem_write(lfb_linear + 640 * 480 - 1, &v, 1);
  EXPECT_EQ(card_vram()[640 * 480 - 1], 0x5C);
  vbe_close();
  EXPECT_EQ(card_current_mode(), BIOS_MODE_TEXT);
  EXPECT_EQ(dpmi_selector_base(vbe_buffer_selector), 0u);  // the buffer is gone
}

TEST_F(Vbe, FirstMatchInListOrderWithAndWithoutTheLfbRequirement) {
  open({mode(0x150, 640, 480, 8, PLAIN_GRAPHICS), mode(0x151, 640, 480, 8), mode(0x152, 640, 480, 8)},
       {0x150, 0x151, 0x152, 0xFFFF});
  EXPECT_EQ(vbe_find_mode(640, 480, 8, 1), 0x151);
  EXPECT_EQ(vbe_find_mode(640, 480, 8, 0), 0x150);
  // The list's order counts, not the numbers.
  open({mode(0x150, 640, 480, 8), mode(0x151, 640, 480, 8)}, {0x151, 0x150, 0xFFFF});
  EXPECT_EQ(vbe_find_mode(640, 480, 8, 1), 0x151);
}

TEST_F(Vbe, OnlyResolutionDepthAndLfbAttributeDecide) {
  open({mode(0x160, 640, 480, 16, MODE_ATTR_LFB_GRAPHICS, MEMORY_MODEL_DIRECT, 5, 6, 5),
        mode(0x161, 640, 480, 8, MODE_ATTR_LFB_GRAPHICS, MEMORY_MODEL_PLANAR)});
  // A 16-bit mode is skipped; a planar memory model is not looked at.
  EXPECT_EQ(vbe_find_mode(640, 480, 8, 1), 0x161);
  // Only the low 16 bits of the size and the low 8 bits of the depth count.
  EXPECT_EQ(vbe_find_mode(640 + 0x10000, 480 + 0x30000, 8 + 0x100, 1), 0x161);
  EXPECT_EQ(vbe_find_mode(640, 480, 24, 0), VBE_NO_MODE);
  EXPECT_EQ(vbe_find_mode(320, 480, 8, 0), VBE_NO_MODE);
}

TEST_F(Vbe, LfbPhysicalIsSetOnlyBySearchesThatNeedIt) {
  CardConfig card;
  card.modes = {mode(0x101, 640, 480, 8)};
  card.lfb_base = 0xD0000000u;
  open(card);
  lfb_physical = 0x12345678;
  EXPECT_EQ(vbe_find_mode(640, 480, 8, 0), 0x101);
  EXPECT_EQ(lfb_physical, 0x12345678u);
  EXPECT_EQ(vbe_find_mode(640, 400, 8, 1), VBE_NO_MODE);  // a failed search leaves it too
  EXPECT_EQ(lfb_physical, 0x12345678u);
  for (int pass = 0; pass < 2; ++pass) {
    EXPECT_EQ(vbe_find_mode(640, 480, 8, 1), 0x101);
    EXPECT_EQ(lfb_physical, 0xD0000000u);
  }
  // Without the linear frame buffer the mode is set but nothing is mapped.
  lfb_linear = 0xCAFE0000u;
  EXPECT_EQ(vbe_set_mode(0x101, 0), 0);
  EXPECT_EQ(card_current_mode(), 0x101);
  EXPECT_EQ(lfb_linear, 0xCAFE0000u);
}

TEST_F(Vbe, MappingSizeFollowsTheReportedMemory) {
  open({mode(0x101, 640, 480, 8)}, {}, 32);
  ASSERT_EQ(vbe_find_mode(640, 480, 8, 1), 0x101);
  vbe_set_mode(0x101, 1);
  EXPECT_EQ(dpmi_mapping_size(lfb_linear), 32u * 65536);
}

TEST_F(Vbe, ListEndsAtTheTerminatorOrAfter256Entries) {
  const CardMode wanted = mode(0x101, 640, 480, 8);
  const CardMode other = mode(0x100, 640, 400, 8);
  // 0xFFFF first: nothing is found by either search.
  open({wanted}, {0xFFFF, 0x101, 0xFFFF});
  EXPECT_EQ(vbe_find_mode(640, 480, 8, 0), VBE_NO_MODE);
  EXPECT_EQ(vbe_find_mode_masks(640, 480, 8, 0, 0, 0, 0), VBE_NO_MODE);
  // No terminator within the 256 copied entries: the walk ends with the copy
  // and never reaches the matching mode listed after it.
  std::vector<uint16_t> list(256, 0x100);
  list.push_back(0x101);
  list.push_back(0xFFFF);
  open({wanted, other}, list);
  EXPECT_EQ(vbe_find_mode(640, 480, 8, 0), VBE_NO_MODE);
  EXPECT_EQ(vbe_find_mode_masks(640, 480, 8, 0, 0, 0, 0), VBE_NO_MODE);
  // ...but finds it as the copy's last entry.
  list.assign(255, 0x100);
  list.push_back(0x101);
  open({wanted, other}, list);
  EXPECT_EQ(vbe_find_mode(640, 480, 8, 0), 0x101);
}

TEST_F(Vbe, MaskSearchTestsEachMaskSizeAndTheLfbAttributeLast) {
  open({mode(0x170, 320, 240, 16, PLAIN_GRAPHICS, MEMORY_MODEL_DIRECT, 5, 6, 5),
        mode(0x171, 320, 240, 15, MODE_ATTR_LFB_GRAPHICS, MEMORY_MODEL_DIRECT, 5, 5, 5),
        mode(0x172, 320, 240, 16, MODE_ATTR_LFB_GRAPHICS, MEMORY_MODEL_DIRECT, 5, 6, 5),
        mode(0x173, 320, 240, 24, MODE_ATTR_LFB_GRAPHICS, MEMORY_MODEL_DIRECT, 8, 8, 8)});
  struct Case {
    uint32_t bpp, r, g, b, lfb;
    uint16_t expect;
  } cases[] = {
      {16, 5, 6, 5, 0, 0x170},       {16, 5, 6, 5, 1, 0x172},         {15, 5, 5, 5, 1, 0x171},
      {24, 8, 8, 8, 1, 0x173},       {16, 5, 5, 5, 0, VBE_NO_MODE},   {16, 6, 6, 5, 0, VBE_NO_MODE},
      {16, 5, 6, 6, 0, VBE_NO_MODE}, {24, 8, 8, 8 + 0x100, 1, 0x173},
  };
  for (const Case& c : cases)
    EXPECT_EQ(vbe_find_mode_masks(320, 240, c.bpp, c.r, c.g, c.b, c.lfb), c.expect)
        << c.bpp << " bpp " << c.r << ":" << c.g << ":" << c.b << " lfb " << c.lfb;
}

TEST_F(Vbe, BiosBlocksComeThroughTheTransferBuffer) {
  open({mode(0x112, 640, 480, 24, MODE_ATTR_LFB_GRAPHICS, MEMORY_MODEL_DIRECT, 8, 8, 8)});
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(vbe_info.bytes), 4), "VESA");
  vbe_read_mode_info(0x112);
  EXPECT_EQ(vbe_field16(vbe_mode_info.bytes, 16), 640 * 3);  // bytes per scan line
  EXPECT_EQ(vbe_mode_info.bytes[MODE_INFO_BPP], 24);
  EXPECT_EQ(vbe_mode_info.bytes[MODE_INFO_RED_MASK], 8);
  EXPECT_EQ(vbe_mode_info.bytes[32], 16);  // red field position
  // The BIOS wrote into conventional memory at the buffer's segment.
  uint8_t raw[2];
  pc_mem_read(uint32_t{vbe_buffer_segment} * 16 + MODE_INFO_WIDTH, raw, 2);
  EXPECT_EQ(raw[0] | raw[1] << 8, 640);
  // The registers of the last call: cleared, then only what 4F01h needs.
  EXPECT_EQ(vbe_regs.eax & 0xFFFF, 0x004Fu);
  EXPECT_EQ(vbe_regs.ecx, 0x112u);
  EXPECT_EQ(vbe_regs.es, vbe_buffer_segment);
  EXPECT_EQ(vbe_regs.sp, 0);
  EXPECT_EQ(vbe_regs.ss, 0);
}

}  // namespace
