// kvtool bench's row of the video-site export: a stretch of the show written
// as a 1080p MP4 through ffmpeg, in frames a second of encoding.
#pragma once

#include "tools/bench_report.h"

// Adds the row "export@1080p"; without ffmpeg on the PATH the row says so and
// holds no numbers. Returns false, having said why on the error output, when
// the export failed.
bool bench_export(BenchReport& report, double budget_ms);
