// kvtool pack: builds an archive from files, each stored under its base name
// upper-cased, back to back in the order given.
#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "assets/archive_build.h"
#include "assets/archive_format.h"
#include "platform/base/files.h"
#include "tools/commands.h"

namespace {

bool name_printable(const std::string& name) {
  for (unsigned char c : name)
    if (c < 0x20 || c > 0x7E) return false;
  return true;
}

}  // namespace

int cmd_pack(const ToolArgs& args) {
  const char* archive = args.positional[0];
  const std::vector<const char*> paths(args.positional.begin() + 1, args.positional.end());
  const int files = static_cast<int>(paths.size());
  if (files > ARCHIVE_MAX_MEMBERS) {
    std::fprintf(stderr, "kvtool pack: %d files, but an archive holds at most %d members; nothing written\n",
                 files, ARCHIVE_MAX_MEMBERS);
    return 1;
  }
  std::vector<ArchiveMember> members;
  std::set<std::string> seen;
  for (const char* path : paths) {
    ArchiveMember m;
    m.name = archive_member_name(path);
    if (m.name.empty() || m.name.size() > static_cast<size_t>(ARCHIVE_MAX_NAME) || !name_printable(m.name)) {
      std::fprintf(
          stderr,
          "kvtool pack: %s: a member name must be 1 to %d printable ASCII characters; nothing written\n",
          path, ARCHIVE_MAX_NAME);
      return 1;
    }
    // The show finds only the first of two equal names; the second would be dead weight.
    if (!seen.insert(m.name).second) {
      std::fprintf(stderr, "kvtool pack: %s: a member named %s is already in the list; nothing written\n",
                   path, m.name.c_str());
      return 1;
    }
    // A member holds at most what its 32-bit size says; a device or pipe
    // (/dev/zero) is refused rather than read until memory runs out.
    std::string why;
    if (!in_file_read(path, ARCHIVE_MAX_MEMBER_BYTES, &m.data, &why)) {
      std::fprintf(stderr, "kvtool pack: cannot read %s: %s; nothing written\n", path, why.c_str());
      return 1;
    }
    members.push_back(std::move(m));
  }
  std::string error;
  if (!archive_build(archive, members, &error)) {
    std::fprintf(stderr, "kvtool pack: %s; nothing written\n", error.c_str());
    return 1;
  }
  return 0;
}
