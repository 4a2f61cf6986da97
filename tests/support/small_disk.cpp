// The small tmpfs behind the full-disk cases.
#include "support/small_disk.h"

#include <sys/mount.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

SmallDisk::SmallDisk(int kib) {
  char pattern[] = "/tmp/kvdiskXXXXXX";
  if (!mkdtemp(pattern)) {
    why_not_ = std::strerror(errno);
    return;
  }
  path_ = pattern;
  const std::string options = "size=" + std::to_string(kib) + "k";
  if (mount("tmpfs", path_.c_str(), "tmpfs", 0, options.c_str()) != 0) {
    why_not_ = std::string("mount: ") + std::strerror(errno) + " (it needs root)";
    return;
  }
  mounted_ = true;
}

SmallDisk::~SmallDisk() {
  if (mounted_) umount2(path_.c_str(), MNT_DETACH);
  if (!path_.empty()) rmdir(path_.c_str());
}

void SmallDisk::fill(long bytes_left) const {
  struct statvfs st;
  if (statvfs(path_.c_str(), &st) != 0) return;
  const long room = static_cast<long>(st.f_bavail * st.f_frsize) - bytes_left;
  if (room <= 0) return;
  std::FILE* f = std::fopen(file(".filler").c_str(), "wb");
  if (!f) return;
  const std::vector<char> zeros(static_cast<size_t>(room), 0);
  std::fwrite(zeros.data(), 1, zeros.size(), f);
  std::fclose(f);
}
