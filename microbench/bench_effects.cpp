// Speed of the effects' hot paths: each blit mode over the whole picture,
// each layer effect, each scene and the bare scene mix, beside a memcpy of one frame.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <vector>

#include "assets/catalogue.h"
#include "effects/blit.h"
#include "effects/layers.h"
#include "effects/scenes.h"
#include "show/show.h"
#include "support/picture_table.h"

namespace {

std::vector<std::unique_ptr<uint8_t[]>> blocks;

void load(ImageRecord& r, int w, int h, int seed) {
  blocks.emplace_back(new uint8_t[static_cast<size_t>(w) * h]);
  uint8_t* p = blocks.back().get();
  // Noise-like content, so that ADD saturates on some pixels and not others.
  uint32_t s = 2463534242u + static_cast<uint32_t>(seed);
  for (int i = 0; i < w * h; ++i) {
    s ^= s << 13;
    s ^= s >> 17;
    s ^= s << 5;
    p[i] = static_cast<uint8_t>(s >> 24);
  }
  r = ImageRecord{IMG_GREY, static_cast<uint16_t>(w), static_cast<uint16_t>(h), p, nullptr, nullptr};
}

// The default data's picture sizes; the mixer alone when masks_only is set,
// so that the layers draw nothing and a scene costs only its mix.
void setup(bool masks_only = false) {
  static bool frames = false;
  if (!frames) {
    frame_buffers_alloc();
    frames = true;
    static std::vector<uint8_t> table(COLOUR_TABLE_BYTES);
    for (size_t i = 0; i < table.size(); ++i) table[i] = static_cast<uint8_t>((i & 255) * (i >> 8) / 255);
    colour_table = table.data();
  }
  blocks.clear();
  int seed = 1;
  for (const PictureRow& s : PICTURE_TABLE) {
    if (masks_only && s.record != &img_mixer)
      *s.record = ImageRecord{};
    else
      load(*s.record, s.width, s.height, seed);
    ++seed;
  }
  target_frame = main_frame;
  effects_reset_state();
}

void BM_Memcpy256000(benchmark::State& state) {
  std::vector<uint8_t> a(FRAME_BYTES, 1), b(FRAME_BYTES, 2);
  for (auto _ : state) {
    std::memcpy(b.data(), a.data(), FRAME_BYTES);
    benchmark::DoNotOptimize(b.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * FRAME_BYTES);
}
BENCHMARK(BM_Memcpy256000);

void BM_BlitFullPicture(benchmark::State& state) {
  setup();
  const uint8_t mode = static_cast<uint8_t>(state.range(0));
  static const char* const names[] = {"COPY", "ADD", "XOR", "MUL", "SHADE", "INVERT"};
  state.SetLabel(names[mode]);
  for (auto _ : state) {
    blit_image(0, 0, 640, 400, &img_pic1, 0, 0, mode);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * FRAME_BYTES);
}
BENCHMARK(BM_BlitFullPicture)->DenseRange(BLIT_COPY, BLIT_INVERT);

void BM_LayerEffect(benchmark::State& state) {
  setup();
  const int32_t flags = static_cast<int32_t>(state.range(0)) | LAYER_FLAG_ALIEN | LAYER_FLAG_TITLE;
  for (auto _ : state) {
    layer_effect_draw(1, 1, flags);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * FRAME_BYTES);
}
BENCHMARK(BM_LayerEffect)->DenseRange(0, 6);

void run_scene(benchmark::State& state, SceneFn scene, int32_t param, bool masks_only) {
  setup(masks_only);
  scene(0, 0, param);
  for (auto _ : state) {
    scene(1, 1, param);
    // Keep the mask wipe's level mid-way, where the mix looks at every pixel.
    mask_wipe_level = 100;
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * FRAME_BYTES);
}

void BM_SceneMaskWipe(benchmark::State& s) { run_scene(s, scene_mask_wipe, 0x05, false); }
void BM_SceneMaskWipeSlow(benchmark::State& s) { run_scene(s, scene_mask_wipe, 0xC2, false); }
void BM_SceneBandWipe(benchmark::State& s) { run_scene(s, scene_band_wipe, 0x20, false); }
void BM_SceneTitleOverlay(benchmark::State& s) { run_scene(s, scene_title_overlay, 0x86, false); }
void BM_SceneLayerEffect1(benchmark::State& s) { run_scene(s, layer_effect1, 0x40, false); }
// Only the mask is loaded: the layers draw nothing, leaving the mix pass.
void BM_SceneMixOnly(benchmark::State& s) { run_scene(s, scene_mask_wipe, 0x05, true); }
BENCHMARK(BM_SceneMaskWipe);
BENCHMARK(BM_SceneMaskWipeSlow);
BENCHMARK(BM_SceneBandWipe);
BENCHMARK(BM_SceneTitleOverlay);
BENCHMARK(BM_SceneLayerEffect1);
BENCHMARK(BM_SceneMixOnly);

}  // namespace

BENCHMARK_MAIN();
