// The blitter: clipping of one rectangle, then one straight row loop per mode;
// and the cycle and wave timing functions the effects compute positions with.
#include "effects/blit.h"

#include <cstddef>
#include <cstring>

#include "assets/catalogue.h"
#include "platform/base/hot_loops.h"
#include "show/show.h"

namespace {

// Each mode is its own loop so that the inner loop over a row carries no
// test but the operation itself and the compiler can vectorise it; the
// vectorised ones are also built for AVX2, which brings them to the speed
// of a memcpy.

// Copies n bytes, n >= 32, in 32-byte moves that the compiler keeps inline;
// the last move ends at the row's end and may overlap the one before it,
// writing the same bytes again.
inline void copy_pieces(uint8_t* __restrict d, const uint8_t* __restrict s, int32_t n) {
  for (int32_t i = 0; i + 32 < n; i += 32) std::memcpy(d + i, s + i, 32);
  std::memcpy(d + n - 32, s + n - 32, 32);
}

// Copies n bytes, PIECE <= n <= 2 x PIECE, as two moves that may overlap.
// Written without a loop: a loop of small moves is turned back into a call.
template <size_t PIECE>
inline void copy_two(uint8_t* __restrict d, const uint8_t* __restrict s, int32_t n) {
  std::memcpy(d, s, PIECE);
  std::memcpy(d + n - PIECE, s + n - PIECE, PIECE);
}

// Long runs go to memcpy. Short rows (the sprite and grid rectangles are
// 4 to 320 pixels wide) would spend more on the call than on the copy, so
// they are copied inline, the way of copying picked once per rectangle.
constexpr int32_t COPY_CALL_WIDTH = 1024;

[[gnu::always_inline]] inline void rows_copy(uint8_t* __restrict d, const uint8_t* __restrict s, int32_t w,
                                             int32_t h, ptrdiff_t src_stride) {
  const auto each_row = [&](auto copy_row) {
    for (int32_t j = 0; j < h; ++j, d += FRAME_WIDTH, s += src_stride) copy_row(d, s, w);
  };
  if (w >= COPY_CALL_WIDTH)
    each_row(
        [](uint8_t* to, const uint8_t* from, int32_t n) { std::memcpy(to, from, static_cast<size_t>(n)); });
  else if (w >= 32)
    each_row(copy_pieces);
  else if (w >= 16)
    each_row(copy_two<16>);
  else if (w >= 8)
    each_row(copy_two<8>);
  else if (w >= 4)
    each_row(copy_two<4>);
  else if (w >= 2)
    each_row(copy_two<2>);
  else
    each_row([](uint8_t* to, const uint8_t* from, int32_t) { *to = *from; });
}

// d[i] = op(d[i], s[i]) for i < n, n >= B, in blocks of B bytes, each of
// which the compiler turns into a few vector instructions. The block that
// ends at the row's end is worked out first, from the bytes as they were,
// and stored last; when n is not a multiple of B it overlaps the block
// before it, whose bytes it then writes with the values they already hold.
// No pixel is combined twice, and a short row needs no pixel-by-pixel tail.
template <int32_t B, typename Op>
[[gnu::always_inline]] inline void combine_blocks(uint8_t* __restrict d, const uint8_t* __restrict s,
                                                  int32_t n, Op op) {
  const int32_t last = n - B;
  uint8_t tail[B];
  for (int32_t k = 0; k < B; ++k) tail[k] = op(d[last + k], s[last + k]);
  for (int32_t i = 0; i < last; i += B)
    for (int32_t k = 0; k < B; ++k) d[i + k] = op(d[i + k], s[i + k]);
  std::memcpy(d + last, tail, B);
}

// The rows of one rectangle through op, the block size picked once for its width.
template <typename Op>
[[gnu::always_inline]] inline void combine_rows(uint8_t* __restrict d, const uint8_t* __restrict s, int32_t w,
                                                int32_t h, ptrdiff_t src_stride, Op op) {
  for (int32_t j = 0; j < h; ++j, d += FRAME_WIDTH, s += src_stride) {
    if (w >= 32)
      combine_blocks<32>(d, s, w, op);
    else if (w >= 8)
      combine_blocks<8>(d, s, w, op);
    else
      for (int32_t i = 0; i < w; ++i) d[i] = op(d[i], s[i]);
  }
}

[[gnu::always_inline]] inline void rows_add(uint8_t* __restrict d, const uint8_t* __restrict s, int32_t w,
                                            int32_t h, ptrdiff_t src_stride) {
  // min(d, 255 - s) + s is d + s limited to 255 without leaving 8 bits,
  // which the compiler turns into byte-wide min and add.
  combine_rows(d, s, w, h, src_stride, [](uint8_t dv, uint8_t sv) {
    const uint8_t room = static_cast<uint8_t>(255 - sv);
    return static_cast<uint8_t>((dv < room ? dv : room) + sv);
  });
}

[[gnu::always_inline]] inline void rows_xor(uint8_t* __restrict d, const uint8_t* __restrict s, int32_t w,
                                            int32_t h, ptrdiff_t src_stride) {
  combine_rows(d, s, w, h, src_stride, [](uint8_t dv, uint8_t sv) { return static_cast<uint8_t>(dv ^ sv); });
}

[[gnu::always_inline]] inline void rows_mul(uint8_t* __restrict d, const uint8_t* __restrict s, int32_t w,
                                            int32_t h, ptrdiff_t src_stride) {
  combine_rows(d, s, w, h, src_stride, [](uint8_t dv, uint8_t sv) { return static_cast<uint8_t>(dv * sv); });
}

// A gather: the source picks the ColourTable row (only rows 0..127, since
// the source is halved), the destination the column. No vector instruction
// does a byte gather, so the work is split: a vectorised loop forms a block
// of 15-bit table indices, then the look-ups go four loads ahead of their
// four stores, which keeps the loads of the next pixels from waiting on the
// stores of the last ones. That runs about twice as fast as the plain
// pixel-by-pixel loop.
constexpr int32_t SHADE_BLOCK = 128;

void rows_shade(uint8_t* __restrict d, const uint8_t* __restrict s, int32_t w, int32_t h,
                ptrdiff_t src_stride, const uint8_t* __restrict table) {
  uint16_t index[SHADE_BLOCK];
  for (int32_t j = 0; j < h; ++j, d += FRAME_WIDTH, s += src_stride)
    for (int32_t i = 0; i < w; i += SHADE_BLOCK) {
      const int32_t n = w - i < SHADE_BLOCK ? w - i : SHADE_BLOCK;
      const uint8_t* __restrict from = s + i;
      uint8_t* __restrict to = d + i;
      for (int32_t k = 0; k < n; ++k) index[k] = static_cast<uint16_t>((from[k] >> 1) << 8 | to[k]);
      int32_t k = 0;
      for (; k + 4 <= n; k += 4) {
        const uint8_t a = table[index[k]], b = table[index[k + 1]];
        const uint8_t c = table[index[k + 2]], e = table[index[k + 3]];
        to[k] = a;
        to[k + 1] = b;
        to[k + 2] = c;
        to[k + 3] = e;
      }
      for (; k < n; ++k) to[k] = table[index[k]];
    }
}

[[gnu::always_inline]] inline void rows_invert(uint8_t* __restrict d, const uint8_t* __restrict s, int32_t w,
                                               int32_t h, ptrdiff_t src_stride) {
  combine_rows(d, s, w, h, src_stride, [](uint8_t, uint8_t sv) { return static_cast<uint8_t>(255 - sv); });
}

}  // namespace

uint64_t blit_pixels_drawn = 0;

void blit_image(int32_t x_in, int32_t y_in, int32_t w_in, int32_t h_in, const ImageRecord* image,
                int32_t src_x_in, int32_t src_y_in, uint8_t mode) {
  // The clipping works in 64 bits so that no sum of two 32-bit arguments can
  // overflow; for every argument the effects pass the results are those of
  // 32-bit arithmetic.
  const int64_t image_w = image->width;
  const int64_t image_h = image->height;
  int64_t x = x_in, y = y_in, w = w_in, h = h_in, src_x = src_x_in, src_y = src_y_in;

  if (w == -1) w = image_w;
  if (h == -1) h = image_h;
  if (x + w < 0 || x >= FRAME_WIDTH || y + h < 0 || y >= FRAME_HEIGHT || w <= 0 || h <= 0) return;

  if (x < 0) {
    src_x -= x;
    w = x + w;
    x = 0;
  }
  if (y < 0) {
    src_y -= y;
    h = y + h;
    y = 0;
  }
  // Source positions before the image's first column or row are cut off the
  // same way, so that nothing is read before the pixel block.
  if (src_x < 0) {
    x -= src_x;
    w += src_x;
    src_x = 0;
  }
  if (src_y < 0) {
    y -= src_y;
    h += src_y;
    src_y = 0;
  }

  if (src_x + w > image_w) w = image_w - src_x;
  if (src_y + h > image_h) h = image_h - src_y;
  // src_x == width passes the first test and is caught by w <= 0 (w was just
  // cut to width - src_x = 0).
  if (src_x > image_w || src_y > image_h || w <= 0 || h <= 0) return;

  if (x + w > FRAME_WIDTH) w = FRAME_WIDTH - x;
  if (y + h > FRAME_HEIGHT) h = FRAME_HEIGHT - y;
  // Only a source clip above can have pushed the rectangle off the picture.
  if (mode >= BLIT_MODE_COUNT || w <= 0 || h <= 0) return;

  uint8_t* d = target_frame + y * FRAME_WIDTH + x;
  const uint8_t* s = image->pixels + src_y * image_w + src_x;
  int32_t cw = static_cast<int32_t>(w);
  int32_t ch = static_cast<int32_t>(h);
  const ptrdiff_t stride = static_cast<ptrdiff_t>(image_w);
  blit_pixels_drawn += static_cast<uint64_t>(w * h);
  // Whole rows of an image as wide as the picture lie end to end in both:
  // one run of w x h bytes, so the loop (or memcpy) starts once, not per row.
  if (cw == FRAME_WIDTH && stride == FRAME_WIDTH) {
    cw *= ch;
    ch = 1;
  }
  switch (mode) {
    case BLIT_COPY:
      hot_loop<rows_copy>(d, s, cw, ch, stride);
      break;
    case BLIT_ADD:
      hot_loop<rows_add>(d, s, cw, ch, stride);
      break;
    case BLIT_XOR:
      hot_loop<rows_xor>(d, s, cw, ch, stride);
      break;
    case BLIT_MUL:
      hot_loop<rows_mul>(d, s, cw, ch, stride);
      break;
    case BLIT_SHADE:
      rows_shade(d, s, cw, ch, stride, colour_table);
      break;
    case BLIT_INVERT:
      hot_loop<rows_invert>(d, s, cw, ch, stride);
      break;
    default:
      break;
  }
}

uint8_t cycle_step(int32_t a, int32_t n, int32_t p) {
  // Truncating remainder and division, as the effects' motion was tuned on.
  return static_cast<uint8_t>((a % (n * p)) / p);
}

uint8_t wave_image_at(uint32_t i) {
  const uint32_t count = static_cast<uint32_t>(img_mapper.width) * img_mapper.height;
  return (img_mapper.pixels != nullptr && i < count) ? img_mapper.pixels[i] : 0;
}

uint8_t wave_lookup(int32_t a, int32_t p, int32_t m) {
  // The mask keeps the index inside the 65536-entry table; for a >= 0 it is
  // the same as mod 65536.
  const uint32_t index = static_cast<uint32_t>(a / p) & 0xFFFFu;
  return static_cast<uint8_t>((m * wave_image_at(index)) / 255);
}
