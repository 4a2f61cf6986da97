// korvane: the show. Takes no arguments; the command line is ignored.
#include <filesystem>
#include <new>
#include <system_error>

#include "platform/host/data_home.h"
#include "show/entry.h"
#include "show/show.h"

// The build gives the installed copy the path from its own folder to the
// installed data, and the build-tree copy "", which keeps it where started.
#ifndef KV_INSTALLED_DATA
#define KV_INSTALLED_DATA ""
#endif

int main() {
  data_home_set_installed(KV_INSTALLED_DATA);
  // F12 saves the screen where the show was started, wherever its data is.
  HostConfig config;
  std::error_code ec;
  // A folder deleted since cannot be named: "" makes F12 refuse to save
  // rather than put the picture in the data folder.
  const std::string started_in = std::filesystem::current_path(ec).string();
  config.screenshot_dir = started_in.c_str();
  // Started outside a data folder, the installed show plays its own data;
  // when that folder is gone, start-up fails here as it always has.
  const std::string home = data_home_fallback("korvane");
  if (!home.empty()) data_home_enter(home, "korvane");
  // Memory running out past the show's own checks ends it as they do.
  try {
    return korvane_run(config);
  } catch (const std::bad_alloc&) {
    fatal_error(FATAL_NO_MEMORY);
  }
}
