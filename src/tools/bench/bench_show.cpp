// The show measured as it runs, each run in a fresh child process: start-up
// as korvane does it, whole frames timed in place at chosen song positions,
// and the whole show rendered offline at 60 fps into a sink that discards.
#include "tools/bench/bench_show.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "display/present.h"
#include "display/vbe.h"
#include "effects/blit.h"
#include "effects/scenes.h"
#include "platform/host/console.h"
#include "platform/host/host.h"
#include "platform/kit/kit.h"
#include "player/show_names.h"
#include "player/watch_replay.h"
#include "show/entry.h"
#include "show/fade.h"
#include "show/music.h"
#include "show/seek.h"
#include "show/show.h"
#include "show/timeline.h"
#include "tools/bench/bench_child.h"
#include "tools/bench/bench_measure.h"

namespace {

constexpr int DISPLAY_HZ = 60;
constexpr int STARTUP_RUNS = 7;
constexpr double STARTUP_BUDGET_US = 100000;
constexpr double SHOW_BOUND = 0.10;  // of the playing time
constexpr double PEAK_RSS_BOUND_MIB = 64;
// A song that never reaches the end position would play for ever: the runs
// stop it after ten minutes of music.
constexpr int64_t MAX_FRAMES = int64_t{DISPLAY_HZ} * 600;

HostConfig headless(void (*on_frame)(void*, const uint8_t*, int, int), void* ctx) {
  HostConfig config = host_headless(DISPLAY_HZ);
  config.on_frame = on_frame;
  config.ctx = ctx;
  return config;
}

bool report_failure(const char* what, const BenchChild& child) {
  if (child.status == 0) return true;
  std::fprintf(stderr, "kvtool bench: %s failed (exit status %d)\n", what, child.status);
  if (!child.output.empty()) std::fprintf(stderr, "%s\n", child.output.c_str());
  return false;
}

// ---- start-up ---------------------------------------------------------------

struct StartupShared {
  double assets_us;  // the frame trio, the archive directory, the tables, the pictures
  double total_us;   // and the kit, the screen mode, the palette and kv.xm playing
};

// korvane's start-up, step for step, without the banner.
void startup_child(void* ctx) {
  StartupShared& out = *static_cast<StartupShared*>(ctx);
  host_configure(headless(nullptr, nullptr));
  const double t0 = bench_clock_us();
  show_load_data();
  const double t1 = bench_clock_us();
  show_open_screen();
  show_start_music();
  const double t2 = bench_clock_us();
  out.assets_us = t1 - t0;
  out.total_us = t2 - t0;
  music_stop();
  vbe_close();
}

bool bench_startup(BenchReport& report) {
  auto* shared = static_cast<StartupShared*>(bench_shared(sizeof(StartupShared)));
  std::vector<double> total, assets;
  for (int i = 0; i < STARTUP_RUNS; ++i) {
    *shared = StartupShared{};
    if (!report_failure("the start-up run", bench_in_child(startup_child, shared))) return false;
    total.push_back(shared->total_us);
    assets.push_back(shared->assets_us);
  }
  std::sort(total.begin(), total.end());
  std::sort(assets.begin(), assets.end());
  const double us = total[total.size() / 2];
  BenchRow row{"startup", us,           std::nan(""), std::nan(""), us / STARTUP_BUDGET_US,
               1.0,       STARTUP_RUNS, "",           "",           0};
  char note[128];
  std::snprintf(note, sizeof note, "ratio to 100 ms; archive, tables, 41 pictures %.1f ms",
                assets[assets.size() / 2] / 1000);
  row.note = note;
  report.rows.push_back(row);
  return true;
}

// ---- frames at song positions --------------------------------------------

struct FrameProbe {
  int order, row;
};

// Chosen to cover every scene and every fade mode the show uses.
constexpr FrameProbe FRAME_PROBES[] = {
    {0, 32},   // band wipe, opening wipe (mask >= level)
    {1, 4},    // band wipe, reopening wipe (mask > level)
    {2, 16},   // slow mask wipe, brightness
    {2, 56},   // layer effect 1 alone
    {5, 20},   // mask wipe of effects 6 and 0, strong flash
    {7, 52},   // band wipe of effects 6 and 0
    {10, 16},  // title overlay
    {10, 50},  // title overlay under the closing wipe
};
constexpr int PROBE_COUNT = static_cast<int>(sizeof FRAME_PROBES / sizeof FRAME_PROBES[0]);

struct ProbeResult {
  bool measured;
  double us;
  int samples;
  double passes;
  int order, row;  // where the show actually was
  int32_t param;
  int32_t fade_mode, fade_level;
  char scene[24];
};

struct FramesShared {
  double budget_ms;
  int next;
  int64_t frames;
  bool stopped;
  ProbeResult probes[PROBE_COUNT];
};

// One frame as the frame loop makes it, at the song position and clock of
// the frame just presented: the scene and fade state it leaves are those it
// found, so that the show carries on unchanged afterwards.
void frame_run(void*) {
  fade_step();
  timeline_step();
  fade_apply();
  lfb_present(PRESENT_SHOW_OFFSET, FRAME_BYTES, target_frame);
}

// The passes beside the blits: the scene's mix, a wipe that visits every
// pixel, and the copy to the screen.
double frame_extra_passes() {
  const SceneFn s = timeline_scene;
  double passes = 1;  // lfb_present
  if (s == scene_mask_wipe || s == scene_band_wipe || s == scene_title_overlay) passes += 1;
  if ((fade_mode == FADE_WIPE_ABOVE && fade_level < 255) ||
      (fade_mode == FADE_WIPE_FROM && fade_level <= 255))
    passes += 1;
  return passes;
}

void probe_frame(void* ctx, const uint8_t*, int, int) {
  FramesShared& s = *static_cast<FramesShared*>(ctx);
  const SongPosition pos = music_position();
  const int order = pos.order & 0xFF, row = pos.row & 0xFF;
  while (s.next < PROBE_COUNT) {
    const FrameProbe& p = FRAME_PROBES[s.next];
    if (!song_position_reached({order, row}, {p.order, p.row})) break;
    ProbeResult& r = s.probes[s.next++];
    const uint64_t before = blit_pixels_drawn;
    const BenchTiming t = bench_time(frame_run, nullptr, nullptr, s.budget_ms);
    r.measured = true;
    r.us = t.us;
    r.samples = t.samples;
    r.passes = static_cast<double>(blit_pixels_drawn - before) / t.runs / FRAME_BYTES + frame_extra_passes();
    r.order = order;
    r.row = row;
    r.param = timeline_param;
    r.fade_mode = fade_mode;
    r.fade_level = fade_level;
    std::snprintf(r.scene, sizeof r.scene, "%s", show_scene_name(timeline_scene));
  }
  // Nothing left to measure: the show reads Escape at its next frame.
  if ((s.next == PROBE_COUNT || ++s.frames >= MAX_FRAMES) && !s.stopped) {
    s.stopped = true;
    console_push_key(KEY_ESCAPE);
  }
}

void frames_child(void* ctx) { korvane_run(headless(probe_frame, ctx)); }

bool bench_frames(BenchReport& report, double budget_ms) {
  auto* shared = static_cast<FramesShared*>(bench_shared(sizeof(FramesShared)));
  shared->budget_ms = budget_ms;
  if (!report_failure("the run of whole frames", bench_in_child(frames_child, shared))) return false;
  for (int i = 0; i < PROBE_COUNT; ++i) {
    const ProbeResult& r = shared->probes[i];
    char name[32];
    std::snprintf(name, sizeof name, "frame@%d:%d", FRAME_PROBES[i].order, FRAME_PROBES[i].row);
    if (!r.measured) {
      BenchRow row{name,
                   std::nan(""),
                   std::nan(""),
                   std::nan(""),
                   std::nan(""),
                   std::nan(""),
                   0,
                   "the show ended before this position",
                   "",
                   0};
      report.rows.push_back(row);
      continue;
    }
    BenchRow row = bench_floor_row(name, r.us, r.samples, r.passes, report.floor_us, std::nan(""), true);
    char note[160];
    std::snprintf(note, sizeof note, "%s 0x%02X, %s %d", r.scene, static_cast<unsigned>(r.param & 0xFF),
                  show_fade_mode_name(r.fade_mode), r.fade_level);
    row.note = note;
    // A song whose patterns are shorter passes the position between two frames.
    if (r.order != FRAME_PROBES[i].order || r.row != FRAME_PROBES[i].row) {
      std::snprintf(note, sizeof note, " (first frame past it: %d:%d)", r.order, r.row);
      row.note += note;
    }
    report.rows.push_back(row);
  }
  return true;
}

// ---- seeks -------------------------------------------------------------------

// Spread over the song, the last one just before the end.
constexpr FrameProbe SEEK_PROBES[] = {{1, 0}, {3, 32}, {5, 0}, {7, 16}, {9, 48}, {10, 63}};
constexpr int SEEK_COUNT = static_cast<int>(sizeof SEEK_PROBES / sizeof SEEK_PROBES[0]);
constexpr int SEEK_RATES[] = {60, 144};
constexpr double SEEK_BOUND_US = 1e5;

struct SeekResult {
  double us;
  int samples;
  int64_t frame;  // where it landed
  bool reached;
};

struct SeeksShared {
  int hz;
  int runs;
  double pass_us;
  SeekStats stats;
  SeekResult seeks[SEEK_COUNT];
};

// kvtool watch's seek once its seek pass is through: the nearest state kept
// put back, the frames since drawn, the frame itself drawn and the kit stepped.
void seeks_child(void* ctx) {
  SeeksShared& s = *static_cast<SeeksShared*>(ctx);
  host_configure(host_headless(s.hz));
  show_start_up();
  const double t0 = bench_clock_us();
  seek_begin(watch_replay_bound());
  while (!seek_pass_run(1000)) {
  }
  s.pass_us = bench_clock_us() - t0;
  s.stats = seek_stats();
  kit_pause(kit_current_play(), true);
  // From one probe to the next and back: every landing starts elsewhere.
  for (int i = 0; i < SEEK_COUNT; ++i) {
    std::vector<double> times;
    WatchLanding landing;
    for (int run = 0; run < s.runs; ++run) {
      const double t1 = bench_clock_us();
      WatchTarget target;
      target.by_frame = true;
      target.frame = seek_frame_at(SEEK_PROBES[i].order, SEEK_PROBES[i].row);
      if (target.frame < 0) target.frame = s.stats.last;
      seek_land(target.frame);
      landing = watch_carry_on(target, target.frame, nullptr, nullptr);
      times.push_back(bench_clock_us() - t1);
      seek_land(0);
    }
    std::sort(times.begin(), times.end());
    s.seeks[i] = SeekResult{times[times.size() / 2], s.runs, landing.frame,
                            landing.reached && seek_frame_at(SEEK_PROBES[i].order, SEEK_PROBES[i].row) >= 0};
  }
  seek_end();
  show_shut_down();
}

bool bench_seeks(BenchReport& report, double budget_ms) {
  auto* shared = static_cast<SeeksShared*>(bench_shared(sizeof(SeeksShared)));
  for (const int hz : SEEK_RATES) {
    *shared = SeeksShared{};
    shared->hz = hz;
    shared->runs = budget_ms < 100 ? 3 : 15;
    if (!report_failure("the run of seeks", bench_in_child(seeks_child, shared))) return false;
    for (int i = 0; i < SEEK_COUNT; ++i) {
      const SeekResult& r = shared->seeks[i];
      char name[40];
      std::snprintf(name, sizeof name, "seek@%d:%d@%dHz", SEEK_PROBES[i].order, SEEK_PROBES[i].row, hz);
      char note[200];
      std::snprintf(
          note, sizeof note,
          "ratio to 100 ms; lands on frame %lld%s; pass %.2f s, %lld states (%lld with buffers), %.1f MiB",
          static_cast<long long>(r.frame), r.reached ? "" : " (the show ended first)", shared->pass_us / 1e6,
          static_cast<long long>(shared->stats.checkpoints), static_cast<long long>(shared->stats.full),
          static_cast<double>(shared->stats.bytes) / (1024.0 * 1024.0));
      report.rows.push_back(BenchRow{name, r.us, std::nan(""), std::nan(""), r.us / SEEK_BOUND_US, 1.0,
                                     r.samples, note, "", 0});
    }
  }
  return true;
}

// ---- the whole show --------------------------------------------------------

struct ShowShared {
  int64_t frames;
  double us;
  bool cut_short;
};

// The discarding sink: the monitor has scanned the frame out; it is counted
// and dropped.
void count_frame(void* ctx, const uint8_t*, int, int) {
  ShowShared& s = *static_cast<ShowShared*>(ctx);
  if (++s.frames == MAX_FRAMES) {
    s.cut_short = true;
    console_push_key(KEY_ESCAPE);
  }
}

void show_child(void* ctx) {
  ShowShared& s = *static_cast<ShowShared*>(ctx);
  const double t0 = bench_clock_us();
  korvane_run(headless(count_frame, ctx));
  s.us = bench_clock_us() - t0;
}

bool bench_whole_show(BenchReport& report) {
  auto* shared = static_cast<ShowShared*>(bench_shared(sizeof(ShowShared)));
  const BenchChild child = bench_in_child(show_child, shared);
  if (!report_failure("the run of the whole show", child)) return false;
  const double playing_s = static_cast<double>(shared->frames) / DISPLAY_HZ;
  const double seconds = shared->us / 1e6;
  BenchRow row{"show@60fps",
               shared->frames > 0 ? shared->us / static_cast<double>(shared->frames) : std::nan(""),
               seconds > 0 ? static_cast<double>(shared->frames) / seconds : std::nan(""),
               std::nan(""),
               playing_s > 0 ? seconds / playing_s : std::nan(""),
               SHOW_BOUND,
               1,
               "",
               "",
               0};
  char note[160];
  std::snprintf(note, sizeof note, "ratio to playing time; %lld frames in %.2f s for %.1f s of music%s",
                static_cast<long long>(shared->frames), seconds, playing_s,
                shared->cut_short ? " (stopped: the song does not end)" : "");
  row.note = note;
  report.rows.push_back(row);
  report.peak_rss_mib = child.max_rss_mib;
  report.peak_rss_bound_mib = PEAK_RSS_BOUND_MIB;
  return true;
}

}  // namespace

bool bench_show(BenchReport& report, double budget_ms) {
  return bench_frames(report, budget_ms) && bench_seeks(report, budget_ms) && bench_whole_show(report) &&
         bench_startup(report);
}
