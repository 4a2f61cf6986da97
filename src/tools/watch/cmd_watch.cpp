// kvtool watch: the show in a window with sound, as korvane plays it, with
// keys to hold, seek and step it and a heads-up display over the picture.
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "player/watch_session.h"
#include "tools/cli/commands.h"
#include "tools/data_folder.h"

int cmd_watch(const ToolArgs& args) {
  WatchOptions options;
  options.paused = tool_flag(args, "--paused");
  options.start = tool_position(args, "--start", &options.start_order, &options.start_row);
  HostConfig config;  // a window, in real time
  // The show reads its files from the current folder; screenshots go to the
  // folder the command was started in, wherever the data is.
  std::error_code ec;
  // A folder deleted since cannot be named: "" makes F12 refuse to save
  // rather than put the picture in the data folder.
  const std::string started_in = std::filesystem::current_path(ec).string();
  config.screenshot_dir = started_in.c_str();
  if (const char* data_dir = tool_text(args, "--data")) {
    if (chdir(data_dir) != 0) {
      std::fprintf(stderr, "kvtool watch: can't enter %s: %s\n", data_dir, std::strerror(errno));
      return 1;
    }
  } else if (!tool_enter_show_data("kvtool watch", {})) {
    return 1;
  }
  return watch_run(options, config);
}
