// The one place the error exits leave the process, so that a fuzz harness
// can turn the exit into a return to itself without touching the loaders,
// and so that no half-written output outlives the exit.
#include "platform/base/process_exit.h"

#include <cstdlib>

#include "platform/base/files.h"

namespace {
ProcessExitHook exit_hook = nullptr;
}  // namespace

void process_exit_set_hook(ProcessExitHook hook) { exit_hook = hook; }

void process_exit(int status) {
  if (exit_hook) exit_hook(status);
  out_file_remove_pending();
  std::exit(status);  // also when a hook came back against its contract
}
