// kvtool: runs the subcommand named by the first argument.
#include <cstdio>
#include <cstring>
#include <exception>
#include <new>

#include "platform/host/data_home.h"
#include "tools/commands.h"

// The build gives the installed copy the path from its own folder to the
// installed data, and the build-tree copy "", which reads only where started.
#ifndef KV_INSTALLED_DATA
#define KV_INSTALLED_DATA ""
#endif

int main(int argc, char** argv) {
  data_home_set_installed(KV_INSTALLED_DATA);
  if (argc < 2 || std::strcmp(argv[1], "-h") == 0 || std::strcmp(argv[1], "--help") == 0) {
    tool_print_help(stdout);
    return 0;
  }
  // No exception leaves kvtool: one that reaches here (memory running out
  // under a cap) is said plainly, with the error status.
  try {
    return tool_run(argc - 1, argv + 1);
  } catch (const std::bad_alloc&) {
    std::fprintf(stderr, "kvtool %s: out of memory\n", argv[1]);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "kvtool %s: %s\n", argv[1], e.what());
  }
  return 1;
}
