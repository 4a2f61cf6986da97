// Writing kv.dat: members back to back, then the scrambled directory and the
// count. The archive goes to a temporary file beside the target and is renamed
// into place, so a reader never sees half an archive.
#include "assets/archive_build.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "assets/archive_format.h"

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
    std::memcpy(e, m.name.data(), m.name.size());  // the rest of the field stays NUL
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

bool write_all(int fd, const uint8_t* data, size_t bytes) {
  while (bytes > 0) {
    const ssize_t n = ::write(fd, data, bytes);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data += n;
    bytes -= static_cast<size_t>(n);
  }
  return true;
}

// A new file next to path that no one else has: O_EXCL on a name made from
// the process id and a counter.
int open_temp(const std::string& path, std::string* temp) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    *temp = path + ".tmp" + std::to_string(::getpid()) + "-" + std::to_string(attempt);
    const int fd = ::open(temp->c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;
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

  std::string temp;
  const int fd = open_temp(path, &temp);
  if (fd < 0) {
    *error = "cannot create a file beside " + path + ": " + std::strerror(errno);
    return false;
  }
  int failure = 0;
  for (const ArchiveMember& m : members) {
    if (!write_all(fd, m.data.data(), m.data.size())) {
      failure = errno;
      break;
    }
  }
  if (failure == 0) {
    const std::vector<uint8_t> dir = directory_bytes(members);
    if (!write_all(fd, dir.data(), dir.size())) failure = errno;
  }
  if (::close(fd) != 0 && failure == 0) failure = errno;
  if (failure == 0 && ::rename(temp.c_str(), path.c_str()) != 0) failure = errno;
  if (failure != 0) {
    ::unlink(temp.c_str());
    *error = "cannot write " + path + ": " + std::strerror(failure);
    return false;
  }
  return true;
}
