// The installed data folder, found from the program's own file through
// /proc/self/exe, so a copy moved with its tree (or installed under a
// DESTDIR) still finds the data that came with it.
#include "platform/host/data_home.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace {

std::string installed_relative;

bool readable(const char* path) { return access(path, R_OK) == 0; }

}  // namespace

void data_home_set_installed(const char* relative_dir) {
  installed_relative = relative_dir ? relative_dir : "";
}

std::string data_home_installed() {
  if (installed_relative.empty()) return "";
  std::error_code ec;
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return "";
  const std::filesystem::path folder = self.parent_path() / installed_relative;
  const std::filesystem::path clean = std::filesystem::weakly_canonical(folder, ec);
  return (ec ? folder.lexically_normal() : clean).string();
}

std::string data_home_fallback(const char* program, std::span<const char* const> files) {
  if (installed_relative.empty()) return "";
  const char* missing = nullptr;
  bool some_here = false;
  for (const char* file : files) {
    if (readable(file))
      some_here = true;
    else if (!missing)
      missing = file;
  }
  if (!missing) return "";
  std::string home = data_home_installed();
  if (home.empty()) return "";
  if (some_here)
    std::fprintf(stderr, "%s: no readable %s in the current folder; using the data installed in %s\n",
                 program, missing, home.c_str());
  return home;
}

bool data_home_enter(const std::string& folder, const char* program) {
  if (chdir(folder.c_str()) == 0) return true;
  std::fprintf(stderr, "%s: can't enter the installed data folder %s: %s\n", program, folder.c_str(),
               std::strerror(errno));
  return false;
}
