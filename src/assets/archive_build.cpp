// Writing kv.dat: members back to back, then the scrambled directory and the
// count. The archive goes to a temporary file beside the target and is renamed
// into place, so a reader never sees half an archive.
#include "assets/archive_build.h"

#include <algorithm>
#include <cstring>

#include "assets/archive_format.h"
#include "platform/base/files.h"

namespace {

bool name_valid(const std::string& name) {
  if (name.empty() || name.size() > static_cast<size_t>(ARCHIVE_MAX_NAME)) return false;
  for (unsigned char c : name)
    if (c < 0x20 || c > 0x7E || (c >= 'a' && c <= 'z')) return false;
  return true;
}

std::vector<uint8_t> directory_bytes(const std::vector<ArchiveMember>& members) {
  std::vector<uint8_t> out(members.size() * ARCHIVE_ENTRY_BYTES + 1, 0);
  uint8_t* e = out.data();
  for (const ArchiveMember& m : members) {
    std::copy(m.name.begin(), m.name.end(), e);  // the rest of the field stays NUL
    for (int k = 0; k < ARCHIVE_NAME_BYTES; ++k) e[k] ^= ARCHIVE_NAME_KEY;
    const uint32_t size = static_cast<uint32_t>(m.data.size());
    const uint16_t low = static_cast<uint16_t>(size) ^ ARCHIVE_SIZE_KEY;
    e[13] = static_cast<uint8_t>(low);
    e[14] = static_cast<uint8_t>(low >> 8);
    e[15] = static_cast<uint8_t>(size >> 16);
    e[16] = static_cast<uint8_t>(size >> 24);
    e += ARCHIVE_ENTRY_BYTES;
  }
  *e = static_cast<uint8_t>(members.size()) ^ ARCHIVE_NAME_KEY;
  return out;
}

}  // namespace

std::string archive_member_name(const std::string& file_path) {
  const size_t slash = file_path.find_last_of('/');
  std::string name = slash == std::string::npos ? file_path : file_path.substr(slash + 1);
  for (char& c : name)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return name;
}

bool archive_build(const std::string& path, const std::vector<ArchiveMember>& members, std::string* error) {
  if (members.size() > static_cast<size_t>(ARCHIVE_MAX_MEMBERS)) {
    *error = std::to_string(members.size()) + " members, an archive holds at most " +
             std::to_string(ARCHIVE_MAX_MEMBERS);
    return false;
  }
  uint64_t total = 0;
  for (const ArchiveMember& m : members) {
    if (!name_valid(m.name)) {
      *error = "member name '" + m.name + "' is not 1 to 12 upper-case printable ASCII characters";
      return false;
    }
    total += m.data.size();
  }
  if (total > UINT32_MAX) {
    *error = "the members add up to more than 4 GiB, beyond the 32-bit offsets";
    return false;
  }

  OutFile out;
  bool ok = out_file_open(out, path);
  for (const ArchiveMember& m : members) ok = ok && out_file_write(out, m.data.data(), m.data.size());
  const std::vector<uint8_t> dir = directory_bytes(members);
  ok = ok && out_file_write(out, dir.data(), dir.size()) && out_file_commit(out);
  if (!ok) {
    out_file_discard(out);
    *error = out.error;
    return false;
  }
  return true;
}
