// kvtool bench's results: one row per measured operation with its ratio to
// the memory-copy floor, printed as a table or as one JSON object.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

// Fields that do not apply to a row hold NaN (printed as "-" or null).
struct BenchRow {
  std::string name;
  double us;      // median time of one run
  double fps;     // runs a second, for the rows that make or show a frame
  double passes;  // full-picture passes the run makes (the ratio's divisor)
  double ratio;   // us / (passes x floor); for show@60fps the fraction of
                  // the playing time, for startup the fraction of its budget
  double bound;   // the ratio the row must stay within
  int samples;    // timed runs behind the median
  std::string note;
  // Rows that stand for several runs (a scene over its parameters) name the
  // one that fared worst and its time per pass, to be put against the floor.
  std::string worst;
  double worst_us_per_pass = 0;
};

struct BenchReport {
  double floor_us = 0;  // memcpy of 256000 bytes
  int floor_samples = 0;
  std::vector<BenchRow> rows;
  double peak_rss_mib;        // the headless show's peak resident memory
  double peak_rss_bound_mib;  // what it must stay within
};

// A row whose ratio is us over passes floors.
BenchRow bench_floor_row(const std::string& name, double us, int samples, double passes, double floor_us,
                         double bound, bool per_frame);

// Works every floor ratio out again (and the worst of a row's runs into its
// note) once report.floor_us is final.
void bench_rescale(BenchReport& report);

// True when the row has a bound and its ratio is within it.
bool bench_row_within(const BenchRow& row);

void bench_print_table(const BenchReport& report, std::FILE* out);
void bench_print_json(const BenchReport& report, std::FILE* out);
