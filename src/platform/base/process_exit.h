// Ending the process from the error exits (fatal_error, kit_error). The
// programs always exit; only the fuzz harnesses, which must live on, hook it.
#pragma once

// Called with the exit status instead of exiting. It must not return: it
// throws back to its harness (whose frames below are all C++).
using ProcessExitHook = void (*)(int status);

// Installs the hook; null (the default) means a plain std::exit.
void process_exit_set_hook(ProcessExitHook hook);

// Ends the process with status, through the hook when there is one.
// Callers print and flush their lines first.
[[noreturn]] void process_exit(int status);
