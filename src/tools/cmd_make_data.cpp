// kvtool make-data DIR: generates the default data (kv.dat, kv.xm) into DIR,
// the same bytes on every run; the build runs it so its data folder is current.
#include <cstdio>

#include "content/content.h"
#include "content/font.h"
#include "tools/cli/commands.h"

int cmd_make_data(const ToolArgs& args) {
  std::string error;
  if (!content_make_data(args.positional[0], FONT_DEFAULT_DIR, &error)) {
    std::fprintf(stderr, "kvtool make-data: %s\n", error.c_str());
    return 1;
  }
  return 0;
}
