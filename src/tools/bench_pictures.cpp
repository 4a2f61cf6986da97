// The picture-making rows of kvtool bench: every blit mode over the whole
// picture, every layer effect, every scene over the parameters the timeline
// gives it, and the monitor's scan-out of the show's screen.
#include "tools/bench_pictures.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "assets/catalogue.h"
#include "display/palette.h"
#include "display/present.h"
#include "display/vbe.h"
#include "effects/blit.h"
#include "effects/layers.h"
#include "effects/scenes.h"
#include "platform/host/host.h"
#include "platform/pc/card.h"
#include "platform/pc/scanout.h"
#include "show/fade.h"
#include "show/show.h"
#include "show/timeline.h"
#include "tools/bench_measure.h"

namespace {

// Bounds of the ratio to a memory copy of the same bytes. The plain modes
// stream bytes through registers and stay near the copy. SHADE cannot: each
// pixel is one look-up in the 64 KB ColourTable at (destination, source), a
// load that waits for both pixels, from a table larger than the first-level
// cache, where the copy moves 32 bytes an instruction. That one look-up a
// pixel comes to about 18 times the copy on a quiet core, and the three
// scenes, whose layers are drawn largely with SHADE before the mix, to about
// 2.5 times. The bounds sit a little above those limits, for a machine that
// is not quite quiet, so that OVER marks a regression and not the limit.
constexpr double BLIT_BOUND = 1.5;
constexpr double SHADE_BOUND = 20.0;
constexpr double SCENE_BOUND = 3.0;
constexpr double SCANOUT_BOUND = 2.0;
constexpr int SCREEN_WIDTH = 640;
constexpr int SCREEN_HEIGHT = 480;

// The full-picture passes a run made: the pixels it blitted over the runs.
double passes_since(uint64_t pixels_before, int runs) {
  return static_cast<double>(blit_pixels_drawn - pixels_before) / runs / FRAME_BYTES;
}

struct BlitRun {
  uint8_t mode;
};

void blit_prep(void*) {
  // Every run starts from the same destination, so that ADD does not
  // saturate and SHADE does not settle on a few table entries.
  std::memcpy(target_frame, img_pic2.pixels, FRAME_BYTES);
}

void blit_run(void* ctx) {
  blit_image(0, 0, FRAME_WIDTH, FRAME_HEIGHT, &img_pic1, 0, 0, static_cast<BlitRun*>(ctx)->mode);
}

void bench_blits(BenchReport& report, double budget_ms) {
  // In BlitMode order.
  static const char* const NAMES[BLIT_MODE_COUNT] = {"blit_copy", "blit_add",   "blit_xor",
                                                     "blit_mul",  "blit_shade", "blit_invert"};
  target_frame = main_frame;
  const bool whole = static_cast<uint32_t>(img_pic2.width) * img_pic2.height >= FRAME_BYTES;
  for (uint8_t mode = 0; mode < BLIT_MODE_COUNT; ++mode) {
    BlitRun run{mode};
    const uint64_t before = blit_pixels_drawn;
    const BenchTiming t = bench_time(blit_run, whole ? blit_prep : nullptr, &run, budget_ms);
    const double passes = passes_since(before, t.runs);
    report.rows.push_back(bench_floor_row(NAMES[mode], t.us, t.samples, passes, report.floor_us,
                                          mode == BLIT_SHADE ? SHADE_BOUND : BLIT_BOUND, true));
  }
}

struct LayerRun {
  int32_t flags;
};

void layer_run(void* ctx) { layer_effect_draw(1, 1, static_cast<LayerRun*>(ctx)->flags); }

void bench_layers(BenchReport& report, double budget_ms) {
  target_frame = spare_frame_b;
  for (int k = 0; k < LAYER_EFFECT_COUNT; ++k) {
    // Both sprite flags on, so that every row of the effect is drawn.
    LayerRun run{k | LAYER_FLAG_ALIEN | LAYER_FLAG_TITLE};
    const uint64_t before = blit_pixels_drawn;
    const BenchTiming t = bench_time(layer_run, nullptr, &run, budget_ms);
    char name[32];
    std::snprintf(name, sizeof name, "layer_effect%d", k);
    report.rows.push_back(bench_floor_row(name, t.us, t.samples, passes_since(before, t.runs),
                                          report.floor_us, std::nan(""), true));
  }
  target_frame = main_frame;
}

struct SceneRun {
  SceneFn scene;
  int32_t param;
};

void scene_run(void* ctx) {
  const SceneRun& run = *static_cast<SceneRun*>(ctx);
  run.scene(1, 1, run.param);
}

void scene_prep(void*) {
  // The mask wipe's level rises without bound and from 255 on the mix is a
  // plain copy; held mid-way, every run compares every mask value.
  mask_wipe_level = 100;
}

// A scene over each parameter the timeline runs it with: the row holds the
// mean time and passes, its note the parameter that fares worst.
void bench_scene(BenchReport& report, const char* name, SceneFn scene, double budget_ms) {
  target_frame = main_frame;
  double us_sum = 0, passes_sum = 0, worst_us_per_pass = 0;
  int count = 0, samples = 0;
  int32_t worst_param = 0;
  const auto measure = [&](int32_t param) {
    SceneRun run{scene, param};
    effects_reset_state();
    scene(0, 0, param);
    const uint64_t before = blit_pixels_drawn;
    const BenchTiming t = bench_time(scene_run, scene_prep, &run, budget_ms);
    const double passes = passes_since(before, t.runs) + 1;  // the layers' blits and the mix
    if (t.us / passes > worst_us_per_pass) {
      worst_us_per_pass = t.us / passes;
      worst_param = param;
    }
    us_sum += t.us;
    passes_sum += passes;
    samples += t.samples;
    ++count;
  };
  for (const TimelineEntry& e : timeline)
    if (e.scene == scene) measure(e.parameter);
  // A scene the timeline never runs is measured with the parameter 0.
  if (count == 0) measure(0);
  BenchRow row =
      bench_floor_row(name, us_sum / count, samples, passes_sum / count, report.floor_us, SCENE_BOUND, true);
  char text[32];
  std::snprintf(text, sizeof text, "mean of %d parameter%s", count, count == 1 ? "" : "s");
  row.note = text;
  std::snprintf(text, sizeof text, "0x%02X", static_cast<unsigned>(worst_param & 0xFF));
  row.worst = text;
  row.worst_us_per_pass = worst_us_per_pass;
  report.rows.push_back(row);
}

}  // namespace

void bench_pictures(BenchReport& report, double budget_ms) {
  bench_blits(report, budget_ms);
  bench_layers(report, budget_ms);
  bench_scene(report, "scene_mask_wipe", scene_mask_wipe, budget_ms);
  bench_scene(report, "scene_band_wipe", scene_band_wipe, budget_ms);
  bench_scene(report, "scene_title_overlay", scene_title_overlay, budget_ms);
  effects_reset_state();
}

void bench_scanout(BenchReport& report, double budget_ms) {
  host_configure(host_headless());
  pc_install_default_card();
  vbe_open();
  vbe_set_mode(vbe_find_mode(SCREEN_WIDTH, SCREEN_HEIGHT, 8, 1) & 0xFFFF, 1);
  base_palette_fill();
  vga_set_palette(base_palette, 0, 256);
  lfb_present(PRESENT_SHOW_OFFSET, FRAME_BYTES, main_frame);
  std::vector<uint8_t> rgb(size_t{SCREEN_WIDTH} * SCREEN_HEIGHT * 3);
  auto scan = [&rgb] { scanout_render(rgb.data(), rgb.size()); };
  const BenchTiming t = bench_time_of(scan, budget_ms);
  // The RGB bytes written, counted in FrameBuffers: 921600 / 256000 = 3.6.
  const double passes = static_cast<double>(rgb.size()) / FRAME_BYTES;
  BenchRow row = bench_floor_row("scanout", t.us, t.samples, passes, report.floor_us, SCANOUT_BOUND, true);
  row.note = "640x480x8 through the DAC to RGB";
  report.rows.push_back(row);
  vbe_close();
}
