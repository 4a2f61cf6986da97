// kvtool: runs the subcommand named by the first argument.
#include <cstring>

#include "tools/commands.h"

int main(int argc, char** argv) {
  if (argc < 2 || std::strcmp(argv[1], "-h") == 0 || std::strcmp(argv[1], "--help") == 0) {
    tool_print_help(stdout);
    return 0;
  }
  return tool_run(argc - 1, argv + 1);
}
