// kvtool: dispatches to the subcommand named by the first argument.
#include <cstdio>
#include <cstring>

#include "tools/commands.h"

int main(int argc, char** argv) {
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
