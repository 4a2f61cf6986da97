// kvtool bench's rows of the show itself, each measured in a child process
// over ./kv.dat and ./kv.xm: start-up, whole frames at chosen song positions,
// seeks to song positions, and the whole show rendered offline at 60 fps
// with its peak memory.
#pragma once

#include "tools/bench/bench_report.h"

// Needs report.floor_us for the frame rows. Returns false, having said why
// on the error output, when a run of the show failed.
bool bench_show(BenchReport& report, double budget_ms);
