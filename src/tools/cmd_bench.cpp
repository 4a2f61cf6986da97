// kvtool bench: how close each of the show's hot paths comes to a plain
// memory copy of the same bytes, measured in one run and printed as a table or JSON.
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "assets/archive.h"
#include "assets/catalogue.h"
#include "platform/host/data_home.h"
#include "show/show.h"
#include "tools/bench_child.h"
#include "tools/bench_export.h"
#include "tools/bench_measure.h"
#include "tools/bench_pictures.h"
#include "tools/bench_report.h"
#include "tools/bench_show.h"
#include "tools/commands.h"

namespace {

constexpr double BUDGET_MS = 250;       // timed runs per row
constexpr double QUICK_BUDGET_MS = 10;  // --quick: a check that everything runs
constexpr double FLOOR_BUDGET_MS = 500;

// The rows in the order the table lists them.
int row_rank(const std::string& name) {
  static const char* const ORDER[] = {"blit_",   "layer_", "scene_",  "frame@", "seek@",
                                      "scanout", "show@",  "export@", "startup"};
  constexpr int COUNT = static_cast<int>(sizeof ORDER / sizeof ORDER[0]);
  for (int i = 0; i < COUNT; ++i)
    if (name.rfind(ORDER[i], 0) == 0) return i;
  return COUNT;
}

bool readable(const char* path) { return access(path, R_OK) == 0; }

}  // namespace

int cmd_bench(const ToolArgs& args) {
  const bool json = tool_flag(args, "--json");
  const double budget_ms = tool_flag(args, "--quick") ? QUICK_BUDGET_MS : BUDGET_MS;
  const char* data_dir = tool_text(args, "--data");
  // The show reads its files from the current directory; so does every
  // measurement here. Without --data, an installed kvtool started outside a
  // data folder measures over the installed data.
  const std::string installed = data_dir ? "" : data_home_fallback("kvtool bench");
  if (!installed.empty()) data_dir = installed.c_str();
  if (data_dir && chdir(data_dir) != 0) {
    std::fprintf(stderr, "kvtool bench: can't enter %s: %s\n", data_dir, std::strerror(errno));
    return 1;
  }
  const char* where = data_dir ? data_dir : "the current directory";
  for (const char* file : {"kv.dat", "kv.xm"}) {
    if (!readable(file)) {
      std::fprintf(stderr,
                   "kvtool bench: no readable %s in %s; make the default data with 'kvtool make-data DIR' "
                   "and pass --data DIR\n",
                   file, where);
      return 1;
    }
  }

  BenchReport report;
  report.peak_rss_mib = std::nan("");
  report.peak_rss_bound_mib = std::nan("");
  std::fprintf(stderr, "kvtool bench: measuring over the data in %s\n", where);
  // The floor is measured three times over the run (now, before the rows of
  // this process, at the end) and the fastest of the three is kept: another
  // process slowing one of them down must not make every ratio look better.
  const double floor_budget_ms = budget_ms < BUDGET_MS ? budget_ms : FLOOR_BUDGET_MS;
  const auto measure_floor = [&] {
    const BenchTiming floor = bench_floor(floor_budget_ms);
    if (report.floor_samples == 0 || floor.us < report.floor_us) report.floor_us = floor.us;
    report.floor_samples += floor.samples;
  };
  measure_floor();

  // The show's own runs come first, while this process is still small: each
  // child starts as a copy of it, and its peak memory is counted from there.
  if (!bench_show(report, budget_ms) || !bench_export(report, budget_ms)) return 1;

  // The catalogue for the rows measured here; its progress dots and any
  // loading failure go to the error output.
  const int saved = bench_stdout_to_stderr();
  frame_buffers_alloc();
  archive_open();
  load_tables();
  load_images();
  std::printf("\n");
  bench_stdout_restore(saved);

  measure_floor();
  bench_pictures(report, budget_ms);
  bench_scanout(report, budget_ms);
  measure_floor();
  bench_rescale(report);

  std::stable_sort(report.rows.begin(), report.rows.end(),
                   [](const BenchRow& a, const BenchRow& b) { return row_rank(a.name) < row_rank(b.name); });
  if (json)
    bench_print_json(report, stdout);
  else
    bench_print_table(report, stdout);
  return 0;
}
