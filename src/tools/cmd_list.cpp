// kvtool list: the members of an archive in directory order, one per line:
// name, offset and size.
#include <cinttypes>
#include <cstdio>

#include "assets/archive.h"
#include "assets/archive_names.h"
#include "tools/cli/commands.h"

int cmd_list(const ToolArgs& args) {
  const char* path = args.positional[0];
  static ArchiveDirectory dir;
  const char* error = nullptr;
  if (!archive_read_directory(path, &dir, &error)) {
    std::fprintf(stderr, "kvtool list: %s %s\n", path, error);
    return 1;
  }
  int status = 0;
  for (int i = 0; i < dir.count; ++i) {
    const std::string name = archive_name_shown(dir, i);
    std::printf("%-12s %10" PRIu64 " %10" PRIu32 "\n", name.c_str(), archive_offset_of(dir, i), dir.sizes[i]);
    if (!archive_member_fits(dir, i)) {
      std::fprintf(stderr, "kvtool list: %s runs past the member data of %s\n", name.c_str(), path);
      status = 1;
    }
  }
  return status;
}
