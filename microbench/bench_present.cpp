// Presentation speed: the show's per-frame copy into the frame buffer, and
// the monitor's scan-out of 640x480x8 beside a plain copy of as many RGB bytes.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "display/palette.h"
#include "display/present.h"
#include "display/vbe.h"
#include "platform/host/host.h"
#include "platform/pc/card.h"
#include "platform/pc/scanout.h"

namespace {

constexpr size_t VIEW_BYTES = 640 * 480 * 3;

void show_mode() {
  host_configure(host_headless());
  pc_install_default_card();
  vbe_open();
  vbe_set_mode(vbe_find_mode(640, 480, 8, 1), 1);
  uint8_t ramp[768];
  for (int i = 0; i < 768; ++i) ramp[i] = static_cast<uint8_t>((i / 3) >> 2);
  vga_set_palette(ramp, 0, 256);
  std::vector<uint8_t> frame(256000);
  for (size_t i = 0; i < frame.size(); ++i) frame[i] = static_cast<uint8_t>(i * 7 + i / 640);
  lfb_present(25600, 256000, frame.data());
}

void BM_ScanOut640x480x8(benchmark::State& state) {
  show_mode();
  std::vector<uint8_t> rgb(VIEW_BYTES);
  for (auto _ : state) {
    scanout_render(rgb.data(), rgb.size());
    benchmark::DoNotOptimize(rgb.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(VIEW_BYTES));
}
BENCHMARK(BM_ScanOut640x480x8);

// The yardstick: copying the same number of RGB bytes.
void BM_MemcpyViewBytes(benchmark::State& state) {
  std::vector<uint8_t> src(VIEW_BYTES, 1), dst(VIEW_BYTES);
  for (auto _ : state) {
    std::memcpy(dst.data(), src.data(), VIEW_BYTES);
    benchmark::DoNotOptimize(dst.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(VIEW_BYTES));
}
BENCHMARK(BM_MemcpyViewBytes);

void BM_LfbPresent(benchmark::State& state) {
  show_mode();
  std::vector<uint8_t> frame(256000, 3);
  for (auto _ : state) {
    lfb_present(25600, 256000, frame.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * 256000);
}
BENCHMARK(BM_LfbPresent);

}  // namespace

BENCHMARK_MAIN();
