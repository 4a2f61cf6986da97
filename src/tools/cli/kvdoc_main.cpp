// kvdoc: the build's printer of kvtool's manual page and bash completion,
// both read from the command table kvtool itself runs on.
#include <cstdio>
#include <cstring>

#include "tools/cli/tool_docs.h"

int main(int argc, char** argv) {
  if (argc == 4 && std::strcmp(argv[1], "man") == 0) {
    tool_print_man(stdout, argv[2], argv[3]);
  } else if (argc == 2 && std::strcmp(argv[1], "bash-completion") == 0) {
    tool_print_bash_completion(stdout);
  } else {
    std::fprintf(stderr, "usage: kvdoc man VERSION DATE | kvdoc bash-completion\n");
    return 2;
  }
  return std::fflush(stdout) == 0 && !std::ferror(stdout) ? 0 : 1;
}
