// kvdoc: the build's printer of kvtool's manual page and bash completion.
#include <cstdio>
#include <cstring>

#include "tools/commands.h"

int main(int argc, char** argv) {
  if (argc >= 2 && std::strcmp(argv[1], "man") == 0) {
    std::printf(".TH KVTOOL 1\n.SH NAME\nkvtool \\- tools\n");
    return 0;
  }
  if (argc >= 2 && std::strcmp(argv[1], "bash-completion") == 0) {
    std::printf("complete -W 'render' kvtool\n");
    return 0;
  }
  return 2;
}
