// The show-running commands' move into the installed data folder.
#include "tools/data_folder.h"

#include <filesystem>
#include <system_error>

bool tool_enter_show_data(const char* program, std::initializer_list<std::string*> paths,
                          std::span<const char* const> files) {
  const std::string home = data_home_fallback(program, files);
  if (home.empty()) return true;
  for (std::string* path : paths) {
    if (path->empty()) continue;
    std::error_code ec;
    const std::filesystem::path absolute = std::filesystem::absolute(*path, ec);
    if (!ec) *path = absolute.string();
  }
  return data_home_enter(home, program);
}
