// kvtool render: the whole show offline, as korvane runs it but in virtual
// time, written to a video file, a PNG sequence and/or a WAV file.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "tools/commands.h"
#include "tools/data_folder.h"
#include "tools/render_session.h"

namespace {

int usage_error(const char* message) {
  std::fprintf(stderr, "kvtool render: %s\n", message);
  tool_usage("render");
  return 2;
}

// A whole decimal number within [low, high], nothing else.
bool parse_number(const char* text, long long low, long long high, long long& value) {
  if (!text || !*text || *text == '-' || *text == '+' || *text == ' ') return false;
  char* end = nullptr;
  errno = 0;
  const long long v = std::strtoll(text, &end, 10);
  if (errno != 0 || *end != '\0' || v < low || v > high) return false;
  value = v;
  return true;
}

// ORDER:ROW, each 0..255 like the song position the show reads.
bool parse_position(const char* text, int32_t& order, int32_t& row) {
  const char* colon = std::strchr(text, ':');
  if (!colon) return false;
  const std::string left(text, colon);
  long long o = 0, r = 0;
  if (!parse_number(left.c_str(), 0, 255, o) || !parse_number(colon + 1, 0, 255, r)) return false;
  order = static_cast<int32_t>(o);
  row = static_cast<int32_t>(r);
  return true;
}

}  // namespace

int cmd_render(int argc, char** argv) {
  RenderOptions options;
  for (int i = 1; i < argc; i += 2) {  // every option takes a value
    const char* arg = argv[i];
    const bool has_value = i + 1 < argc;
    const char* value = has_value ? argv[i + 1] : nullptr;
    long long n = 0;
    if (std::strcmp(arg, "--out") == 0) {
      if (!has_value || !*value) return usage_error("--out needs a file name ending in .avi, .mp4 or .webm");
      if (render_container_of(value) == RENDER_NONE)
        return usage_error("--out takes a file name ending in .avi, .mp4 or .webm");
      options.out = value;
    } else if (std::strcmp(arg, "--png") == 0) {
      if (!has_value || !*value) return usage_error("--png needs a folder");
      options.png_dir = value;
    } else if (std::strcmp(arg, "--wav") == 0) {
      if (!has_value || !*value) return usage_error("--wav needs a file name");
      options.wav = value;
    } else if (std::strcmp(arg, "--fps") == 0) {
      if (!parse_number(value, 1, 1000, n))
        return usage_error("--fps needs a whole number of frames a second, 1 to 1000");
      options.fps = static_cast<int32_t>(n);
    } else if (std::strcmp(arg, "--frames") == 0) {
      if (!parse_number(value, 1, 100000000, n))
        return usage_error("--frames needs a whole number, 1 or more");
      options.frames = n;
    } else if (std::strcmp(arg, "--skip-to") == 0) {
      if (!has_value || !parse_position(value, options.skip_order, options.skip_row))
        return usage_error("--skip-to needs ORDER:ROW, each 0 to 255 (e.g. 3:32)");
      options.skip = true;
    } else if (arg[0] == '-') {
      std::fprintf(stderr, "kvtool render: unknown option '%s'\n", arg);
      tool_usage("render");
      return 2;
    } else {
      return usage_error("no file names outside the options (use --out, --png or --wav)");
    }
  }
  if (options.out.empty() && options.png_dir.empty() && options.wav.empty())
    return usage_error("nothing to write: pass --out FILE.avi (or .mp4, .webm), --png DIR and/or --wav FILE");
  if (!options.out.empty() && options.out == options.wav)
    return usage_error("--out and --wav name the same file");
  if (!tool_enter_show_data("kvtool render", {&options.out, &options.png_dir, &options.wav})) return 1;
  return render_run(options);
}
