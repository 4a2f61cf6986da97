// The fast paths of the hot loops against plain per-pixel references: every
// blit mode at every short width and through the whole-picture run, and the
// scan-out of every DAC entry at every pixel position of a 64-pixel block;
// and the choice between the AVX2 and the baseline loops.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "assets/catalogue.h"
#include "effects/blit.h"
#include "platform/base/hot_loops.h"
#include "platform/host/host.h"
#include "platform/pc/bios.h"
#include "platform/pc/card.h"
#include "platform/pc/ports.h"
#include "platform/pc/scanout.h"
#include "show/show.h"
#include "support/fixture_images.h"

namespace {

// Noise, so that neighbouring pixels differ and a piece copied from the
// wrong place shows.
uint8_t noise(int x, int y) {
  uint32_t v = static_cast<uint32_t>(x) * 2654435761u ^ static_cast<uint32_t>(y) * 40503u;
  v ^= v >> 13;
  v *= 0x5bd1e995u;
  return static_cast<uint8_t>(v >> 24);
}

uint8_t frame_noise(int x, int y) { return noise(y + 1000, x + 7); }

void fill_frame(uint8_t* frame) {
  for (int y = 0; y < FRAME_HEIGHT; ++y)
    for (int x = 0; x < FRAME_WIDTH; ++x) frame[y * FRAME_WIDTH + x] = frame_noise(x, y);
}

// The suites of the hot loops run twice, the second time with
// KV_HOT_LOOPS=baseline: that run must really be on the baseline loops, and
// the first on the AVX2 ones wherever the processor has AVX2.
TEST(HotPaths, RunsTheVariantTheEnvironmentAsksFor) {
  const char* forced = std::getenv("KV_HOT_LOOPS");
  if (forced && std::string(forced) == "baseline") {
    EXPECT_EQ(hot_loops_variant(), HOT_LOOPS_BASELINE);
    return;
  }
#if KV_HOT_HAS_WIDE
  __builtin_cpu_init();
  EXPECT_EQ(hot_loops_variant(), __builtin_cpu_supports("avx2") ? HOT_LOOPS_AVX2 : HOT_LOOPS_BASELINE);
#else
  EXPECT_EQ(hot_loops_variant(), HOT_LOOPS_BASELINE);
#endif
}

// Each mode at widths that meet every way of copying and every vector tail
// (1 to 70, the block edges of 128, the long run), two heights, starting
// on an odd column, and from a picture-wide image as one run of 256000.
TEST(HotPaths, BlitModesMatchThePixelByPixelReferenceAtEveryWidth) {
  FixtureImages fx;
  fx.load(img_pic1, 700, 9, noise);
  fx.load(img_pic2, FRAME_WIDTH, FRAME_HEIGHT, noise);
  std::vector<int> widths;
  for (int w = 1; w <= 70; ++w) widths.push_back(w);
  for (int w : {127, 128, 129, 255, 256, 257, 320, 511, 639, 640}) widths.push_back(w);
  std::vector<uint8_t> expected(FRAME_BYTES);
  for (uint8_t mode = BLIT_COPY; mode <= BLIT_INVERT; ++mode) {
    for (int w : widths)
      for (int h : {1, 3}) {
        const int x = w < 640 ? 3 : 0;
        fill_frame(target_frame);
        std::memcpy(expected.data(), target_frame, FRAME_BYTES);
        blit_image(x, 5, w, h, &img_pic1, 2, 1, mode);
        reference_blit(expected.data(), x, 5, w, h, img_pic1, 2, 1, mode);
        std::string first;
        ASSERT_EQ(frame_differences(target_frame, expected.data(), &first), 0)
            << "mode " << int(mode) << " width " << w << " height " << h << ": " << first;
      }
    fill_frame(target_frame);
    std::memcpy(expected.data(), target_frame, FRAME_BYTES);
    blit_image(0, 0, FRAME_WIDTH, FRAME_HEIGHT, &img_pic2, 0, 0, mode);
    reference_blit(expected.data(), 0, 0, FRAME_WIDTH, FRAME_HEIGHT, img_pic2, 0, 0, mode);
    std::string first;
    EXPECT_EQ(frame_differences(target_frame, expected.data(), &first), 0)
        << "mode " << int(mode) << ": " << first;
  }
}

TEST(HotPaths, BlitCountsThePixelsItCombines) {
  FixtureImages fx;
  fx.load(img_pic1, 100, 50, noise);
  const uint64_t before = blit_pixels_drawn;
  blit_image(600, 380, 100, 100, &img_pic1, 0, 0, BLIT_ADD);  // clipped to 40 x 20
  blit_image(0, 0, 10, 10, &img_pic1, 0, 0, 6);               // no mode: nothing drawn
  blit_image(0, 0, -1, -1, &img_pic1, 0, 0, BLIT_SHADE);
  EXPECT_EQ(blit_pixels_drawn - before, 40u * 20 + 100 * 50);
}

// The 8-bit scan-out through a DAC whose three channels differ, with every
// index at every position of the 64-pixel blocks the scan-out works in.
TEST(HotPaths, ScanOutOfEveryDacEntryAtEveryPosition) {
  host_configure(host_headless());
  pc_install_default_card();
  Int10Regs regs = {0x4F02, 0x4101, 0, 0};  // 640x480x8 with the linear frame buffer
  pm_int10(&regs);
  uint8_t dac[256][3];
  outp(VGA_DAC_WRITE_INDEX, 0);
  for (int i = 0; i < 256; ++i) {
    dac[i][0] = static_cast<uint8_t>(i & 63);
    dac[i][1] = static_cast<uint8_t>((i * 7 + 5) & 63);
    dac[i][2] = static_cast<uint8_t>(63 - (i >> 2));
    for (uint8_t c : dac[i]) outp(VGA_DAC_DATA, c);
  }
  uint8_t* vram = card_vram();
  for (int p = 0; p < 640 * 480; ++p) vram[p] = static_cast<uint8_t>(p + p / 256);
  const ScanoutSize size = scanout_size();
  ASSERT_EQ(size.width, 640);
  ASSERT_EQ(size.height, 480);
  std::vector<uint8_t> rgb(640 * 480 * 3);
  scanout_render(rgb.data(), rgb.size());
  int wrong = 0;
  for (int p = 0; p < 640 * 480; ++p)
    for (int c = 0; c < 3; ++c) {
      const uint8_t want = static_cast<uint8_t>((dac[vram[p]][c] * 255 + 31) / 63);
      if (rgb[3 * p + c] != want && wrong++ == 0)
        ADD_FAILURE() << "pixel " << p << " channel " << c << ": " << int(rgb[3 * p + c]) << ", want "
                      << int(want);
    }
  EXPECT_EQ(wrong, 0);
  host_configure(HostConfig{});
}

}  // namespace
