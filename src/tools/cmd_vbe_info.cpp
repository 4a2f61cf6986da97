// kvtool vbe-info: what the emulated card's VBE BIOS reports, read through
// the same calls the show makes: version, video memory and its mode list.
#include <cstdio>

#include "display/vbe.h"
#include "tools/cli/commands.h"

int cmd_vbe_info(const ToolArgs&) {
  vbe_open();
  const uint16_t version = vbe_field16(vbe_info.bytes, VBE_INFO_VERSION);
  const uint32_t blocks = vbe_field16(vbe_info.bytes, VBE_INFO_MEMORY);
  std::printf("VBE version %X.%X, %u KiB of video memory (%u blocks of 64 KiB)\n", version >> 8,
              version & 0xFF, blocks * 64, blocks);
  std::printf("mode   resolution  bpp  masks r:g:b  linear frame buffer\n");
  int count = 0;
  for (uint16_t mode : vbe_mode_list.modes) {
    if (mode == VBE_NO_MODE) break;
    vbe_read_mode_info(mode);
    const uint8_t* info = vbe_mode_info.bytes;
    char masks[16] = "-";
    if (info[MODE_INFO_RED_MASK] | info[MODE_INFO_GREEN_MASK] | info[MODE_INFO_BLUE_MASK])
      std::snprintf(masks, sizeof masks, "%u:%u:%u", info[MODE_INFO_RED_MASK], info[MODE_INFO_GREEN_MASK],
                    info[MODE_INFO_BLUE_MASK]);
    char resolution[16];
    std::snprintf(resolution, sizeof resolution, "%ux%u", vbe_field16(info, MODE_INFO_WIDTH),
                  vbe_field16(info, MODE_INFO_HEIGHT));
    const bool lfb = vbe_field16(info, MODE_INFO_ATTRIBUTES) & MODE_INFO_LFB;
    std::printf("%04Xh  %-10s  %3u  %-11s  %s\n", mode, resolution, info[MODE_INFO_BPP], masks,
                lfb ? "yes" : "no");
    ++count;
  }
  std::printf("%d modes\n", count);
  vbe_close();
  return 0;
}
