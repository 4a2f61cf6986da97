// Speed of the alternative output layer: each mode's presenter of a 320x200
// true-colour frame, and the toolkit passes one animation frame is made of.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <vector>

#include "assets/catalogue.h"
#include "display/output.h"
#include "display/toolkit.h"
#include "display/vbe.h"
#include "platform/host/host.h"
#include "platform/pc/card.h"
#include "show/show.h"

namespace {

constexpr uint32_t FRAME_RGBX = 256000;

std::vector<uint8_t> busy_frame() {
  std::vector<uint8_t> f(FRAME_RGBX);
  for (uint32_t i = 0; i < FRAME_RGBX; ++i) f[i] = static_cast<uint8_t>(i * 7 + i / 1280);
  return f;
}

// Mode `choice` set up on the default card, offscreen.
void set_up(uint8_t choice) {
  host_configure(host_headless());
  pc_install_default_card();
  vbe_open();
  output_probe_modes();
  output_choice = choice;
  output_init();
}

void BM_OutputPresent(benchmark::State& state) {
  set_up(static_cast<uint8_t>(state.range(0)));
  std::vector<uint8_t> frame = busy_frame();
  target_frame = frame.data();
  for (auto _ : state) {
    output_present();
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * 64000);
}
BENCHMARK(BM_OutputPresent)->DenseRange(1, 7)->ArgName("choice");

void BM_RotoZoom(benchmark::State& state) {
  std::vector<uint8_t> texture(TEXTURE_BYTES), dst(TOOLKIT_PIXELS);
  for (uint32_t i = 0; i < TEXTURE_BYTES; ++i) texture[i] = static_cast<uint8_t>(i ^ (i >> 8));
  roto_first_row = 0;
  roto_last_row = 199;
  for (auto _ : state) {
    ++roto_angle;
    roto_zoom(texture.data(), dst.data());
    benchmark::DoNotOptimize(dst.data());
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * 64000);
}
BENCHMARK(BM_RotoZoom);

void BM_MapPlanesRgbx(benchmark::State& state) {
  std::vector<uint8_t> planes(3 * TEXTURE_BYTES, 9), a(TOOLKIT_PIXELS), b(TOOLKIT_PIXELS), dst(FRAME_RGBX);
  for (uint32_t i = 0; i < TOOLKIT_PIXELS; ++i) {
    a[i] = static_cast<uint8_t>(i / 320);
    b[i] = static_cast<uint8_t>(i);
  }
  for (auto _ : state) {
    map_planes_rgbx(a.data(), b.data(), planes.data(), dst.data());
    benchmark::DoNotOptimize(dst.data());
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * 64000);
}
BENCHMARK(BM_MapPlanesRgbx);

void BM_Blur8Rgbx(benchmark::State& state) {
  std::vector<uint8_t> src = busy_frame(), dst(FRAME_RGBX);
  for (auto _ : state) {
    blur8_rgbx(src.data(), dst.data());
    benchmark::DoNotOptimize(dst.data());
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * 64000);
}
BENCHMARK(BM_Blur8Rgbx);

void BM_BlendBuffers(benchmark::State& state) {
  std::vector<uint8_t> dst(TOOLKIT_PIXELS, 3), src(TOOLKIT_PIXELS, 200), table(65536);
  for (uint32_t i = 0; i < 65536; ++i) table[i] = static_cast<uint8_t>(((i & 255) + (i >> 8)) / 2);
  for (auto _ : state) {
    blend_buffers(dst.data(), src.data(), table.data());
    benchmark::DoNotOptimize(dst.data());
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * 64000);
}
BENCHMARK(BM_BlendBuffers);

void BM_ShadeRgbxFlat(benchmark::State& state) {
  std::vector<uint8_t> table(65536), frame = busy_frame();
  for (uint32_t i = 0; i < 65536; ++i) table[i] = static_cast<uint8_t>(i);
  colour_table = table.data();
  target_frame = frame.data();
  for (auto _ : state) {
    shade_rgbx_flat(128);
    benchmark::ClobberMemory();
  }
  colour_table = nullptr;
  state.SetItemsProcessed(int64_t(state.iterations()) * 64000);
}
BENCHMARK(BM_ShadeRgbxFlat);

}  // namespace

BENCHMARK_MAIN();
