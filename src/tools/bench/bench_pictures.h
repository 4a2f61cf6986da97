// kvtool bench's rows measured in its own process over the loaded catalogue:
// the six blit modes, the seven layer effects, the scenes and the scan-out.
#pragma once

#include "tools/bench/bench_report.h"

// Needs the catalogue and tables loaded and report.floor_us measured; spends
// about budget_ms on each row (each scene parameter for the scene rows).
void bench_pictures(BenchReport& report, double budget_ms);

// Needs the frame trio; sets the card to the show's 640x480x8 mode itself.
void bench_scanout(BenchReport& report, double budget_ms);
