// The export measured as a user runs it (kvtool render --size 1080p --out
// X.mp4) over the first seconds of the show, in a child process of its own.
#include "tools/bench_export.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "tools/bench_child.h"
#include "tools/bench_measure.h"
#include "tools/render_pipe.h"
#include "tools/render_session.h"

namespace {

constexpr int DISPLAY_HZ = 60;
// Ten seconds of the show; --quick writes half a second, enough to see that
// the pipeline runs.
constexpr int64_t FRAMES = 600;
constexpr int64_t QUICK_FRAMES = 30;
constexpr double QUICK_BUDGET_MS = 100;
// Encoding must keep up with the show: a bound of its playing time.
constexpr double EXPORT_BOUND = 1.0;

struct ExportShared {
  char path[256];
  int64_t frames;
  int status;
  double us;
};

void export_child(void* ctx) {
  ExportShared& s = *static_cast<ExportShared*>(ctx);
  // The render's progress line and any failure go with the child's output.
  dup2(STDOUT_FILENO, STDERR_FILENO);
  RenderOptions options;
  options.out = s.path;
  options.fps = DISPLAY_HZ;
  options.frames = s.frames;
  options.width = 1920;
  options.height = 1080;
  const double t0 = bench_clock_us();
  s.status = render_run(options);
  s.us = bench_clock_us() - t0;
}

// A row without numbers; one that is skipped has no bound to be over either.
BenchRow empty_row(const char* note) {
  const double none = std::nan("");
  return BenchRow{"export@1080p", none, none, none, none, none, 0, note, "", 0};
}

}  // namespace

bool bench_export(BenchReport& report, double budget_ms) {
  if (render_find_program("ffmpeg").empty()) {
    report.rows.push_back(empty_row("skipped: ffmpeg is not on the PATH"));
    return true;
  }
  const char* tmp = std::getenv("TMPDIR");
  std::string folder = std::string(tmp && *tmp ? tmp : "/tmp") + "/kvbenchXXXXXX";
  if (!mkdtemp(folder.data())) {
    std::fprintf(stderr, "kvtool bench: can't make a folder for the export in %s\n", tmp ? tmp : "/tmp");
    return false;
  }
  auto* shared = static_cast<ExportShared*>(bench_shared(sizeof(ExportShared)));
  const std::string path = folder + "/export.mp4";
  std::snprintf(shared->path, sizeof shared->path, "%s", path.c_str());
  shared->frames = budget_ms <= QUICK_BUDGET_MS ? QUICK_FRAMES : FRAMES;
  shared->status = -1;
  const BenchChild child = bench_in_child(export_child, shared);
  struct stat st {};
  const bool written = stat(path.c_str(), &st) == 0;
  std::remove(path.c_str());
  rmdir(folder.c_str());
  if (child.status != 0 || shared->status != 0 || !written) {
    std::fprintf(stderr, "kvtool bench: the export run failed\n%s\n", child.output.c_str());
    return false;
  }
  const double seconds = shared->us / 1e6;
  const double playing_s = static_cast<double>(shared->frames) / DISPLAY_HZ;
  BenchRow row = empty_row("");
  row.bound = EXPORT_BOUND;
  row.us = shared->us / static_cast<double>(shared->frames);
  row.fps = static_cast<double>(shared->frames) / seconds;
  row.ratio = seconds / playing_s;
  row.samples = 1;
  char note[160];
  std::snprintf(note, sizeof note, "ratio to playing time; H.264 of the first %lld frames, %.1f MB",
                static_cast<long long>(shared->frames), static_cast<double>(st.st_size) / 1e6);
  row.note = note;
  report.rows.push_back(row);
  return true;
}
