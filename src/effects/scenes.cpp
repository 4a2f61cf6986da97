// The scene compositors: two layer effects drawn into the spare frames and
// mixed into target_frame through the MaskImage, and the closing title block.
#include "effects/scenes.h"

#include <cstring>

#include "assets/catalogue.h"
#include "effects/blit.h"
#include "effects/layers.h"
#include "platform/base/hot_loops.h"
#include "show/show.h"

int32_t mask_wipe_time = 0;
int32_t mask_wipe_level = 0;
int32_t band_wipe_time = 0;
int32_t band_wipe_level = 0;
int32_t overlay_time = 0;

namespace {

// The first layer (flags = param) goes to spare_frame_b, the second
// (param + 1) to spare_frame_a; target_frame is restored before the mix.
void draw_two_layers(int32_t phase, int32_t delta, int32_t param) {
  FrameBuffer* const saved = target_frame;
  target_frame = spare_frame_b;
  layer_effect_draw(phase, delta, param);
  target_frame = spare_frame_a;
  layer_effect_draw(phase, delta, static_cast<int32_t>(static_cast<uint32_t>(param) + 1u));
  target_frame = saved;
}

// dst = mask > level ? first : second over n pixels, for a level already
// known to lie in 0..254 so that the comparison can be done on bytes.
[[gnu::always_inline]] inline void mix_span(uint8_t* __restrict dst, const uint8_t* __restrict first,
                                            const uint8_t* __restrict second, const uint8_t* __restrict mask,
                                            int32_t n, uint8_t level) {
  // Both layers are read unconditionally so the select needs no branch.
  for (int32_t i = 0; i < n; ++i) {
    const uint8_t a = first[i];
    const uint8_t b = second[i];
    dst[i] = mask[i] > level ? a : b;
  }
}

// Writes all 400 rows of target_frame: row j reads the mask from index
// offset + j * stride on. A level of 255 or more selects the second layer
// everywhere, a negative one the first, without looking at the mask.
// Mask values the picture does not hold count as 0, so a short mask
// picture never reads beyond its pixels.
void mix_layers(int32_t offset, int32_t stride, int32_t level) {
  uint8_t* dst = target_frame;
  const uint8_t* first = spare_frame_b;
  const uint8_t* second = spare_frame_a;
  if (level >= 255 || level < 0) {
    std::memcpy(dst, level < 0 ? first : second, FRAME_BYTES);
    return;
  }
  const uint8_t byte_level = static_cast<uint8_t>(level);
  const int64_t mask_count = static_cast<int64_t>(img_mixer.width) * img_mixer.height;
  const uint8_t* mask = img_mixer.pixels;
  int64_t start = offset;
  for (int32_t j = 0; j < FRAME_HEIGHT; ++j, start += stride) {
    int64_t held = mask ? mask_count - start : 0;
    const int32_t n = held <= 0 ? 0 : held >= FRAME_WIDTH ? FRAME_WIDTH : static_cast<int32_t>(held);
    if (n > 0) hot_loop<mix_span>(dst, first, second, mask + start, n, byte_level);
    // Missing mask values are 0, never above a level of 0 or more.
    if (n < FRAME_WIDTH) std::memcpy(dst + n, second + n, static_cast<size_t>(FRAME_WIDTH - n));
    dst += FRAME_WIDTH;
    first += FRAME_WIDTH;
    second += FRAME_WIDTH;
  }
}

}  // namespace

int scene_mask_wipe(int32_t phase, int32_t delta, int32_t param) {
  if (phase == 0) {
    mask_wipe_time = 0;
    mask_wipe_level = 0;
  }
  mask_wipe_time += delta;
  draw_two_layers(phase, delta, param);
  // The 8-bit offset climbs 0..255 twice and then 0..127 in each 6400-tick
  // cycle; with the slow flag every second mask row is used.
  const int32_t offset = cycle_step(mask_wipe_time, 640, 10);
  const bool slow = (param & SCENE_FLAG_SLOW) != 0;
  mix_layers(offset, slow ? 2 * FRAME_WIDTH : FRAME_WIDTH, mask_wipe_level);
  // No upper bound: from 255 on the picture is the second layer.
  mask_wipe_level += slow ? delta : 2 * delta;
  return 0;
}

int scene_band_wipe(int32_t phase, int32_t delta, int32_t param) {
  if (phase == 0) {
    band_wipe_time = 0;
    band_wipe_level = 0;
  }
  band_wipe_time += delta;
  draw_two_layers(phase, delta, param);
  // Every row uses the same 640 mask values, shifted by one every 2 ticks.
  mix_layers(cycle_step(band_wipe_time, 6400, 2), 0, band_wipe_level);
  band_wipe_level = (band_wipe_level + 2 * delta) % 255;
  return 0;
}

int scene_title_overlay(int32_t phase, int32_t delta, int32_t param) {
  if (phase == 0) overlay_time = 0;
  const int32_t A = overlay_time += delta;
  scene_band_wipe(phase, delta, param);
  const int32_t noise_y = cycle_step(A, 10, 30);
  // Rows 1 and 2 make a panel: row 2 xors the inner square with the very
  // noise row 1 copied there, so only a 5-pixel noise frame is left around
  // a black interior. Row 8 repeats the titles inverted, 6 rows lower.
  const BlitRow rows[] = {
      {&img_wavnoize, BLIT_COPY, 160, 40, 320, 320, 0, noise_y},            // 1
      {&img_wavnoize, BLIT_XOR, 165, 45, 310, 310, 5, 5 + noise_y},         // 2
      {&img_int1, BLIT_COPY, 192, 72, -1, -1, 0, 0},                        // 3
      {&img_32lines, BLIT_XOR, 192, 72, 256, 256, 0, cycle_step(A, 8, 4)},  // 4
      {&img_kv1, BLIT_INVERT, 232, 54, -1, -1, 0, 0},                       // 5
      {&img_tessel, BLIT_INVERT, 292, 335, -1, -1, 0, 0},                   // 6
      {&img_titles, BLIT_COPY, 161, 370, -1, -1, 0, 0},                     // 7
      {&img_titles, BLIT_INVERT, 161, 376, -1, -1, 0, 0},                   // 8
  };
  blit_rows(rows);
  return 0;
}

void effects_reset_state() {
  for (int32_t& t : layer_time) t = 0;
  mask_wipe_time = 0;
  mask_wipe_level = 0;
  band_wipe_time = 0;
  band_wipe_level = 0;
  overlay_time = 0;
}
