// kvtool extract: writes an archive's members as files inside one folder.
// Member names come from the file and are treated as hostile: nothing is
// written outside the folder, through a symbolic link, or over an existing
// file unless --force asks for it.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "assets/archive.h"
#include "assets/archive_names.h"
#include "platform/base/files.h"
#include "tools/commands.h"

namespace {

struct ExtractJob {
  const char* archive_path;
  const char* dir_path;
  int archive_fd;
  int dir_fd;
  bool force;
};

// Copies size bytes from offset of the archive into fd.
bool copy_member(int archive_fd, uint64_t offset, uint32_t size, int fd) {
  static uint8_t buf[65536];
  uint64_t done = 0;
  while (done < size) {
    const size_t want = size - done < sizeof buf ? static_cast<size_t>(size - done) : sizeof buf;
    const ssize_t got = ::pread(archive_fd, buf, want, static_cast<off_t>(offset + done));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) {
      if (got == 0) errno = EIO;  // the file ended early
      return false;
    }
    for (ssize_t put = 0; put < got;) {
      const ssize_t n = ::write(fd, buf + put, static_cast<size_t>(got - put));
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) return false;
      put += n;
    }
    done += static_cast<uint64_t>(got);
  }
  return true;
}

// Without --force the file is created fresh (O_EXCL never follows or reuses
// an existing entry). With it, the member goes to a private temporary file
// that is then renamed over the name: the old entry, even a symbolic link,
// is replaced, never written through.
bool write_member(const ExtractJob& job, const char* name, uint64_t offset, uint32_t size) {
  const int flags = O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC;
  std::string target = name;
  if (job.force) {
    // A device, FIFO or folder under the name is refused, as by every writer.
    struct stat st;
    if (::fstatat(job.dir_fd, name, &st, AT_SYMLINK_NOFOLLOW) == 0 && !S_ISREG(st.st_mode) &&
        !S_ISLNK(st.st_mode)) {
      std::fprintf(stderr, "kvtool extract: %s\n",
                   out_file_refusal(std::string(job.dir_path) + "/" + name).c_str());
      return false;
    }
    static unsigned serial = 0;
    target = ".kvextract-" + std::to_string(::getpid()) + "-" + std::to_string(serial++) + ".tmp";
  }
  const int fd = ::openat(job.dir_fd, target.c_str(), flags, 0666);
  // Removed by an exit or fatal signal until it has its name.
  const std::string pending = std::string(job.dir_path) + "/" + target;
  if (fd >= 0 && job.force) out_file_track_temp(pending);
  if (fd < 0) {
    if (errno == EEXIST && !job.force)
      std::fprintf(stderr, "kvtool extract: %s/%s exists; --force replaces it\n", job.dir_path, name);
    else
      std::fprintf(stderr, "kvtool extract: cannot create %s/%s: %s\n", job.dir_path, name,
                   std::strerror(errno));
    return false;
  }
  bool ok = copy_member(job.archive_fd, offset, size, fd);
  int failure = ok ? 0 : errno;
  if (::close(fd) != 0 && ok) {
    ok = false;
    failure = errno;
  }
  if (ok && job.force && ::renameat(job.dir_fd, target.c_str(), job.dir_fd, name) != 0) {
    ok = false;
    failure = errno;
  }
  if (job.force) out_file_untrack_temp(pending);
  if (!ok) {
    ::unlinkat(job.dir_fd, target.c_str(), 0);
    std::fprintf(stderr, "kvtool extract: cannot write %s/%s: %s\n", job.dir_path, name,
                 std::strerror(failure));
  }
  return ok;
}

bool extract_entry(const ExtractJob& job, const ArchiveDirectory& dir, int index) {
  const std::string shown = archive_name_shown(dir, index);
  const char* reason = nullptr;
  if (!archive_name_safe(dir, index, &reason)) {
    std::fprintf(stderr, "kvtool extract: refusing member '%s': %s\n", shown.c_str(), reason);
    return false;
  }
  if (!archive_member_fits(dir, index)) {
    std::fprintf(stderr, "kvtool extract: refusing member '%s': it runs past the member data of %s\n",
                 shown.c_str(), job.archive_path);
    return false;
  }
  return write_member(job, dir.names[index], archive_offset_of(dir, index), dir.sizes[index]);
}

// The members to write: the named ones, or every one. A name is looked up
// upper-cased and the first of equal names is taken, as the show loads them;
// a member named twice is written once.
bool select_entries(const ArchiveDirectory& dir, const std::vector<std::string>& wanted, const char* archive,
                    std::vector<int>* out) {
  if (wanted.empty()) {
    for (int i = 0; i < dir.count; ++i) {
      if (archive_name_terminated(dir, i) && archive_find(dir, dir.names[i]) != i) {
        std::fprintf(stderr, "kvtool extract: skipping entry %d, a second member named %s\n", i,
                     archive_name_shown(dir, i).c_str());
        continue;
      }
      out->push_back(i);
    }
    return true;
  }
  bool ok = true;
  for (const std::string& name : wanted) {
    std::string upper = name;
    archive_upper_case(upper.data());
    const int index = upper.size() < ARCHIVE_NAME_BYTES ? archive_find(dir, upper.c_str()) : -1;
    if (index < 0) {
      std::fprintf(stderr, "kvtool extract: %s has no member named %s\n", archive, upper.c_str());
      ok = false;
    } else if (std::find(out->begin(), out->end(), index) == out->end()) {
      out->push_back(index);
    }
  }
  return ok;
}

// The folder is made, with any missing parents, when it is not there yet.
int open_folder(const char* path) {
  std::error_code ignored;
  std::filesystem::create_directories(path, ignored);
  return ::open(path, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

}  // namespace

int cmd_extract(const ToolArgs& args) {
  const std::vector<const char*>& positional = args.positional;
  static ArchiveDirectory dir;
  const char* error = nullptr;
  ExtractJob job{positional[0], positional[1], -1, -1, tool_flag(args, "--force")};
  if (!archive_read_directory(job.archive_path, &dir, &error)) {
    std::fprintf(stderr, "kvtool extract: %s %s\n", job.archive_path, error);
    return 1;
  }
  const std::vector<std::string> wanted(positional.begin() + 2, positional.end());
  std::vector<int> entries;
  bool ok = select_entries(dir, wanted, job.archive_path, &entries);

  job.archive_fd = ::open(job.archive_path, O_RDONLY | O_CLOEXEC);
  if (job.archive_fd < 0) {
    std::fprintf(stderr, "kvtool extract: cannot open %s: %s\n", job.archive_path, std::strerror(errno));
    return 1;
  }
  job.dir_fd = open_folder(job.dir_path);
  if (job.dir_fd < 0) {
    std::fprintf(stderr, "kvtool extract: cannot use the folder %s: %s\n", job.dir_path,
                 std::strerror(errno));
    ::close(job.archive_fd);
    return 1;
  }
  for (int index : entries)
    if (!extract_entry(job, dir, index)) ok = false;
  ::close(job.dir_fd);
  ::close(job.archive_fd);
  return ok ? 0 : 1;
}
