// kvtool render: the whole show offline, as korvane runs it but in virtual
// time, written to a video file, a PNG sequence and/or a WAV file.
#include <string>

#include "platform/base/files.h"
#include "tools/commands.h"
#include "tools/data_folder.h"
#include "tools/render_png.h"
#include "tools/render_scale.h"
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
        command, "--out takes a file name ending in .avi, .mp4, .webm or .mkv, not '" + options.out + "'");
  if (options.out.empty() && options.png_dir.empty() && options.wav.empty() && options.digests.empty())
    return tool_usage_error(
        command,
        "nothing to write: pass --out FILE.avi (or .mp4, .webm, .mkv), --png DIR, --wav FILE "
        "and/or --digests FILE");
  // Two outputs that are one file would overwrite each other: refused
  // before anything is written, however the names are spelled.
  const OutName outputs[] = {{"--out", options.out}, {"--wav", options.wav}, {"--digests", options.digests}};
  const std::string clash = out_files_clash(outputs);
  if (!clash.empty()) return tool_usage_error(command, clash);
  for (const OutName& o : outputs) {
    std::string name;
    if (!o.path.empty() && !options.png_dir.empty() && out_file_in_folder(o.path, options.png_dir, &name) &&
        render_png_is_frame_name(name))
      return tool_usage_error(command, std::string(o.option) + " names a frame of the --png folder");
  }
  if (const char* size = tool_text(args, "--size")) {
    if (!render_parse_size(size, &options.width, &options.height))
      return tool_usage_error(
          command, std::string("--size takes WxH (up to ") + std::to_string(RENDER_MAX_WIDTH) + "x" +
                       std::to_string(RENDER_MAX_HEIGHT) + "), 720p, 1080p, 1440p or 4k, not '" + size + "'");
    if (options.width < 640 || options.height < 480)
      return tool_usage_error(command, "--size must hold the 640x480 picture at least once");
    // The encoders halve the colour resolution: the frame must split in two.
    if (render_through_ffmpeg(render_container_of(options.out)) && (options.width % 2 || options.height % 2))
      return tool_usage_error(command, "--size needs an even width and height for .mp4, .webm and .mkv");
  }
  if (!tool_enter_show_data("kvtool render",
                            {&options.out, &options.png_dir, &options.wav, &options.digests}))
    return 1;
  return render_run(options);
}
