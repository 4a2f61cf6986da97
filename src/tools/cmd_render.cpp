// kvtool render: the whole show offline, as korvane runs it but in virtual
// time, written to a video file, a PNG sequence and/or a WAV file.
#include <string>

#include "tools/commands.h"
#include "tools/data_folder.h"
#include "tools/render_session.h"

namespace {

std::string text_or_empty(const char* text) { return text ? text : ""; }

}  // namespace

int cmd_render(const ToolArgs& args) {
  const ToolCommand& command = *args.command;
  RenderOptions options;
  options.out = text_or_empty(tool_text(args, "--out"));
  options.png_dir = text_or_empty(tool_text(args, "--png"));
  options.wav = text_or_empty(tool_text(args, "--wav"));
  options.digests = text_or_empty(tool_text(args, "--digests"));
  options.fps = static_cast<int32_t>(tool_number(args, "--fps", options.fps));
  options.frames = tool_number(args, "--frames", options.frames);
  options.skip = tool_position(args, "--skip-to", &options.skip_order, &options.skip_row);
  if (!options.out.empty() && render_container_of(options.out) == RENDER_NONE)
    return tool_usage_error(
        command, "--out takes a file name ending in .avi, .mp4 or .webm, not '" + options.out + "'");
  if (options.out.empty() && options.png_dir.empty() && options.wav.empty() && options.digests.empty())
    return tool_usage_error(command,
                            "nothing to write: pass --out FILE.avi (or .mp4, .webm), --png DIR, --wav FILE "
                            "and/or --digests FILE");
  if (!options.out.empty() && options.out == options.wav)
    return tool_usage_error(command, "--out and --wav name the same file");
  if (!tool_enter_show_data("kvtool render", {&options.out, &options.png_dir, &options.wav})) return 1;
  return render_run(options);
}
