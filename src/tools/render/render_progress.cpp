// Formatting and pacing of the progress line: a few updates a second in place
// on a terminal, a plain line every ten seconds into a log.
#include "tools/render/render_progress.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>

#include "platform/host/console.h"
#include "show/entry.h"

namespace {

constexpr double TERMINAL_INTERVAL = 0.25;
constexpr double LOG_INTERVAL = 10;

double now_seconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// "m:ss", or "?" before anything can be told.
void format_time(char* out, size_t size, double seconds) {
  if (!(seconds >= 0) || seconds > 359999) {
    std::snprintf(out, size, "?");
    return;
  }
  const int s = static_cast<int>(std::lround(seconds));
  std::snprintf(out, size, "%d:%02d", s / 60, s % 60);
}

}  // namespace

int render_progress_format(char* out, size_t size, const RenderProgress& p, double now, int64_t shown,
                           int64_t written, int32_t order, int32_t row, bool recording) {
  double fps = 0, left = -1;
  const double song = render_song_fraction(order, row);
  if (recording && p.record_start > 0 && written > 0) {
    // Skipping runs the show alone, many times faster than writing: the
    // rate and the estimate count only the time since the first frame written.
    const double elapsed = now - p.record_start;
    fps = elapsed > 0 ? static_cast<double>(written) / elapsed : 0;
    double done = p.record_from < 1 ? (song - p.record_from) / (1 - p.record_from) : 1;
    if (p.frame_limit > 0)
      done = std::max(done, static_cast<double>(written) / static_cast<double>(p.frame_limit));
    if (done > 0 && elapsed > 0) left = elapsed * (1 - std::min(done, 1.0)) / done;
  } else {
    // While skipping the rate is the show's own and the end is not known yet.
    const double elapsed = now - p.start;
    fps = elapsed > 0 ? static_cast<double>(shown) / elapsed : 0;
  }
  char time_left[32];
  format_time(time_left, sizeof time_left, left);
  char ends[32] = "";
  if (left >= 0 && left <= 359999) {
    const auto end = static_cast<time_t>(std::llround(now + p.clock_offset + left));
    std::tm local{};
    if (localtime_r(&end, &local)) std::strftime(ends, sizeof ends, ", ends %H:%M:%S", &local);
  }
  return std::snprintf(out, size, "%s: %lld frames written, song %02d:%02d, %.0f fps, %s left%s",
                       recording ? "render" : "skipping", static_cast<long long>(written), order, row, fps,
                       time_left, ends);
}

double render_song_fraction(int32_t order, int32_t row) {
  const double rows = static_cast<double>(order) * 64 + std::clamp(row, 0, 63);
  return std::clamp(rows / (SHOW_END_POSITION * 64.0), 0.0, 1.0);
}

void render_progress_start(RenderProgress& p, int64_t frame_limit) {
  p = RenderProgress{};
  p.terminal = isatty(STDERR_FILENO) != 0;
  p.start = p.last_print = now_seconds();
  p.clock_offset =
      std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count() - p.start;
  p.frame_limit = frame_limit;
}

void render_progress_frame(RenderProgress& p, int64_t shown, int64_t written, int32_t order, int32_t row,
                           bool recording) {
  if (recording && written > 0 && p.record_start == 0) {
    p.record_start = now_seconds();
    p.record_from = render_song_fraction(order, row);
  }
  // The clock is read only every few frames: thousands of frames a minute.
  if (shown % 8 != 0) return;
  const double now = now_seconds();
  if (now - p.last_print < (p.terminal ? TERMINAL_INTERVAL : LOG_INTERVAL)) return;
  p.last_print = now;
  char line[160];
  const int n = render_progress_format(line, sizeof line, p, now, shown, written, order, row, recording);
  if (p.terminal) {
    // The first line leaves the show's progress dots alone; later ones blank
    // out what is left of a longer previous line.
    std::fprintf(stderr, "%s%s%*s", p.line_open ? "\r" : "\n", line, std::max(0, p.width - n), "");
    p.width = n;
    p.line_open = true;
  } else {
    std::fprintf(stderr, "%s\n", line);
  }
  std::fflush(stderr);
}

void render_progress_break(RenderProgress& p) {
  if (!p.line_open) return;
  std::fputc('\n', stderr);
  p.line_open = false;
}

void render_progress_end(RenderProgress& p, int64_t shown, int64_t written, int32_t order, int32_t row) {
  const double now = now_seconds();
  const double elapsed = now - p.start;
  char took[32];
  format_time(took, sizeof took, elapsed);
  // The rate frames were written at, as the line gave it during the render.
  const double writing = p.record_start > 0 ? now - p.record_start : elapsed;
  const double frames = static_cast<double>(p.record_start > 0 ? written : shown);
  char line[160];
  const int n =
      std::snprintf(line, sizeof line, "render: %lld frames written, song %02d:%02d, %.0f fps, took %s",
                    static_cast<long long>(written), order, row, writing > 0 ? frames / writing : 0.0, took);
  // The show's closing text ends without a line break.
  if (p.line_open) {
    std::fprintf(stderr, "\r%s%*s\n", line, std::max(0, p.width - n), "");
  } else if (p.terminal) {
    std::fprintf(stderr, "\n%s\n", line);
  } else {
    console_end_line_before_stderr();
    std::fprintf(stderr, "%s\n", line);
  }
  p.line_open = false;
  std::fflush(stderr);
}
