// Child processes for kvtool bench: the show and its start-up are measured
// in processes of their own, so that each starts fresh and its peak memory is its own.
#pragma once

#include <cstddef>
#include <string>

struct BenchChild {
  int status = -1;         // exit status, or 128 + signal
  double max_rss_mib = 0;  // the child's peak resident memory
  std::string output;      // what it printed on its standard output
};

// Memory shared with the children forked after this call: zero-filled, for
// the results a child hands back. Never freed.
void* bench_shared(size_t bytes);

// Runs fn(ctx) in a forked child with its standard output kept aside, and
// waits for it. A child that returns from fn exits with status 0.
BenchChild bench_in_child(void (*fn)(void*), void* ctx);

// Sends the standard output to the standard error (or back again) around
// work that prints progress, so that --json keeps stdout clean.
int bench_stdout_to_stderr();
void bench_stdout_restore(int saved);
