// Printing kvtool bench's rows: an aligned table for people, one JSON object
// for scripts; both carry the same numbers.
#include "tools/bench/bench_report.h"

#include <cmath>
#include <limits>
#include <utility>

namespace {

constexpr double NONE = std::numeric_limits<double>::quiet_NaN();

void json_string(std::FILE* out, const std::string& s) {
  std::fputc('"', out);
  for (const char c : s) {
    if (c == '"' || c == '\\')
      std::fprintf(out, "\\%c", c);
    else if (static_cast<unsigned char>(c) < 0x20)
      std::fprintf(out, "\\u%04x", c);
    else
      std::fputc(c, out);
  }
  std::fputc('"', out);
}

void json_number(std::FILE* out, double v) {
  if (std::isnan(v))
    std::fputs("null", out);
  else
    std::fprintf(out, "%.6g", v);
}

// A table cell: the number with the given decimals, or "-".
std::string cell(double v, int decimals, const char* suffix = "") {
  if (std::isnan(v)) return "-";
  char text[64];
  std::snprintf(text, sizeof text, "%.*f%s", decimals, v, suffix);
  return text;
}

}  // namespace

BenchRow bench_floor_row(const std::string& name, double us, int samples, double passes, double floor_us,
                         double bound, bool per_frame) {
  BenchRow row{name, us, NONE, passes, NONE, bound, samples, "", "", 0};
  if (per_frame && us > 0) row.fps = 1e6 / us;
  if (passes > 0 && floor_us > 0) row.ratio = us / (passes * floor_us);
  return row;
}

void bench_rescale(BenchReport& report) {
  for (BenchRow& r : report.rows) {
    if (std::isnan(r.passes) || r.passes <= 0 || report.floor_us <= 0) continue;
    r.ratio = r.us / (r.passes * report.floor_us);
    if (!r.worst.empty()) {
      char text[96];
      std::snprintf(text, sizeof text, "; worst %s at %.2f", r.worst.c_str(),
                    r.worst_us_per_pass / report.floor_us);
      r.note += text;
    }
  }
}

bool bench_row_within(const BenchRow& row) {
  return !std::isnan(row.bound) && !std::isnan(row.ratio) && row.ratio <= row.bound;
}

void bench_print_table(const BenchReport& report, std::FILE* out) {
  std::fprintf(out, "floor: memcpy of 256000 bytes = %.2f us (the fastest of three medians, %d runs)\n\n",
               report.floor_us, report.floor_samples);
  std::fprintf(out, "%-22s %10s %10s %7s %7s %6s  %s\n", "name", "us", "fps", "passes", "ratio", "bound", "");
  for (const BenchRow& r : report.rows) {
    const char* verdict = std::isnan(r.bound) ? "" : bench_row_within(r) ? "ok" : "OVER";
    std::fprintf(out, "%-22s %10s %10s %7s %7s %6s  %-4s %s\n", r.name.c_str(), cell(r.us, 1).c_str(),
                 cell(r.fps, 0).c_str(), cell(r.passes, 2).c_str(), cell(r.ratio, 2).c_str(),
                 cell(r.bound, 2).c_str(), verdict, r.note.c_str());
  }
  if (!std::isnan(report.peak_rss_mib))
    std::fprintf(out, "\npeak memory of the headless show: %.1f MiB (bound %.0f MiB) %s\n",
                 report.peak_rss_mib, report.peak_rss_bound_mib,
                 report.peak_rss_mib <= report.peak_rss_bound_mib ? "ok" : "OVER");
}

void bench_print_json(const BenchReport& report, std::FILE* out) {
  std::fputs("{\"floor_us\": ", out);
  json_number(out, report.floor_us);
  std::fputs(", \"peak_rss_mib\": ", out);
  json_number(out, report.peak_rss_mib);
  std::fputs(", \"peak_rss_bound_mib\": ", out);
  json_number(out, report.peak_rss_bound_mib);
  std::fputs(", \"rows\": [", out);
  for (size_t i = 0; i < report.rows.size(); ++i) {
    const BenchRow& r = report.rows[i];
    std::fputs(i ? ",\n  {\"name\": " : "\n  {\"name\": ", out);
    json_string(out, r.name);
    const std::pair<const char*, double> fields[] = {
        {"us", r.us}, {"fps", r.fps}, {"ratio", r.ratio}, {"passes", r.passes}, {"bound", r.bound}};
    for (const auto& [key, value] : fields) {
      std::fprintf(out, ", \"%s\": ", key);
      json_number(out, value);
    }
    std::fprintf(out, ", \"samples\": %d, \"within\": %s, \"note\": ", r.samples,
                 std::isnan(r.bound)   ? "null"
                 : bench_row_within(r) ? "true"
                                       : "false");
    json_string(out, r.note);
    std::fputc('}', out);
  }
  std::fputs("\n]}\n", out);
}
