// kvtool watch: the show in a window with sound, as korvane plays it, with
// keys to hold, seek and step it and a heads-up display over the picture.
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "tools/commands.h"
#include "tools/watch_session.h"

namespace {

int usage_error(const std::string& message) {
  std::fprintf(stderr, "kvtool watch: %s\n", message.c_str());
  tool_usage("watch");
  return 2;
}

// A whole number 0..255, digits only.
bool parse_byte(const std::string& text, int32_t& value) {
  if (text.empty() || text.size() > 3 || text.find_first_not_of("0123456789") != std::string::npos)
    return false;
  value = std::atoi(text.c_str());
  return value <= 255;
}

}  // namespace

int cmd_watch(int argc, char** argv) {
  WatchOptions options;
  const char* data_dir = nullptr;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
    if (arg == "--paused") {
      options.paused = true;
    } else if (arg == "--data") {
      if (!value || !*value) return usage_error("--data needs a folder holding kv.dat and kv.xm");
      data_dir = value;
      ++i;
    } else if (arg == "--start") {
      const std::string text = value ? value : "";
      const size_t colon = text.find(':');
      if (colon == std::string::npos || !parse_byte(text.substr(0, colon), options.start_order) ||
          !parse_byte(text.substr(colon + 1), options.start_row))
        return usage_error("--start needs ORDER:ROW, each 0 to 255 (e.g. 5:0)");
      options.start = true;
      ++i;
    } else if (!arg.empty() && arg[0] == '-') {
      return usage_error("unknown option '" + arg + "'");
    } else {
      return usage_error("no arguments outside the options (use --data DIR)");
    }
  }
  HostConfig config;  // a window, in real time
  if (data_dir) {
    // The show reads its files from the current folder; screenshots still
    // go where the command was started.
    char here[4096];
    if (getcwd(here, sizeof here)) config.screenshot_dir = here;
    if (chdir(data_dir) != 0) {
      std::fprintf(stderr, "kvtool watch: can't enter %s: %s\n", data_dir, std::strerror(errno));
      return 1;
    }
  }
  return watch_run(options, config);
}
