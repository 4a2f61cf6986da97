// kvtool: dispatches to the subcommand named by the first argument.
#include <cstdio>
#include <cstring>

#include "platform/host/data_home.h"
#include "tools/commands.h"

// The build gives the installed copy the path from its own folder to the
// installed data, and the build-tree copy "", which reads only where started.
#ifndef KV_INSTALLED_DATA
#define KV_INSTALLED_DATA ""
#endif

int main(int argc, char** argv) {
  data_home_set_installed(KV_INSTALLED_DATA);
  if (argc < 2) return cmd_help(1, argv);
  for (const ToolCommand* c = tool_commands; c->name; ++c) {
    if (std::strcmp(c->name, argv[1]) == 0) {
      if (c->run != cmd_help && tool_wants_help(argc - 1, argv + 1)) return tool_usage(c->name);
      return c->run(argc - 1, argv + 1);
    }
  }
  if (std::strcmp(argv[1], "-h") == 0 || std::strcmp(argv[1], "--help") == 0) return cmd_help(1, argv);
  std::fprintf(stderr, "kvtool: unknown command '%s' (try 'kvtool help')\n", argv[1]);
  return 2;
}
