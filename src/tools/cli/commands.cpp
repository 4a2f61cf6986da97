// The table of kvtool's subcommands: every argument, option and help line
// the parser, the help and the README's usage lines are checked against.
#include "tools/cli/commands.h"

#include <cstdio>

#include "tools/render/render_session.h"

namespace {

using enum ToolValue;
using enum ToolCount;

constexpr ToolOption ALT_OPTIONS[] = {
    {"--choice", "N", "skip the menu and use output mode N of its list", NUMBER, 1, 7},
    {"--frames", "N", "stop after N frames (50 with --png)", NUMBER, 1, 1000000000},
    {"--png", "FILE", "run offscreen and write the monitor's view of the last frame to FILE", TEXT},
};

constexpr ToolOption BENCH_OPTIONS[] = {
    {"--json", nullptr, "print the results as one JSON object", FLAG},
    {"--data", "DIR", "read kv.dat and kv.xm from DIR instead of the current directory", TEXT},
    {"--quick", nullptr, "a few milliseconds a row instead of a quarter of a second, to check that all runs",
     FLAG},
};

constexpr ToolArgument CAPTURE_TEST_ARGS[] = {
    {"DIR", "the folder to write into, made if missing", ONE},
};

constexpr ToolArgument CONTACT_SHEET_ARGS[] = {
    {"ARCHIVE", "the archive whose catalogue pictures are drawn", ONE},
    {"OUT.png", "the sheet to write", ONE},
};

constexpr ToolOption EXTRACT_OPTIONS[] = {
    {"--force", nullptr, "replace existing files (a link is replaced, never followed)", FLAG},
};
constexpr ToolArgument EXTRACT_ARGS[] = {
    {"ARCHIVE", "the archive to read", ONE},
    {"DIR", "the folder to write into, made if missing", ONE},
    {"NAME", "a member to write, looked up upper-cased (without one: every member)", ANY},
};

constexpr ToolArgument HELP_ARGS[] = {
    {"COMMAND", "the command to describe", OPTIONAL},
};

constexpr ToolArgument LIST_ARGS[] = {
    {"ARCHIVE", "the archive to list", ONE},
};

constexpr ToolArgument MAKE_DATA_ARGS[] = {
    {"DIR", "the folder to write kv.dat and kv.xm into, made if missing", ONE},
};

constexpr ToolArgument PACK_ARGS[] = {
    {"ARCHIVE", "the archive to write", ONE},
    {"FILE", "a file to store, under its upper-cased base name", SOME},
};

// A day is far beyond any module and keeps the frame count in range.
constexpr ToolOption PLAY_OPTIONS[] = {
    {"--seconds", "N", "play N seconds instead of the song once through", DECIMAL, 0.001, 86400},
    {"--realtime", nullptr, "play through the audio device, printing each row as it is heard", FLAG},
};
constexpr ToolArgument PLAY_ARGS[] = {
    {"FILE.xm", "the module to play", ONE},
};

constexpr ToolOption RENDER_OPTIONS[] = {
    {"--out", "FILE", "write the picture and sound as FILE.avi, or .mp4, .webm or .mkv through ffmpeg", TEXT},
    {"--png", "DIR", "write every frame as DIR/frame_000000.png, frame_000001.png, ...", TEXT},
    {"--wav", "FILE", "write the sound track as a WAV file", TEXT},
    {"--digests", "FILE", "write one line per frame: its number, the song position, a digest of the picture",
     TEXT},
    {"--fps", "N", "the display rate", NUMBER, 1, 1000, RENDER_DEFAULT_FPS},
    {"--frames", "N", "stop after writing N frames", NUMBER, 1, 100000000},
    {"--skip-to", "ORDER:ROW", "write nothing until the song reaches that position", POSITION, 0, 255},
    {"--size", "WxH",
     "scale the picture by whole factors into a WxH frame (or 720p, 1080p, 1440p, 4k), centred on black",
     TEXT},
};

constexpr ToolOption SCREEN_TEST_OPTIONS[] = {
    {"--png", "FILE", "render offscreen and write the monitor's 640x480 view to FILE", TEXT},
};

// Help lists them as they stand: where to read from, then how to open.
constexpr ToolOption WATCH_OPTIONS[] = {
    {"--data", "DIR", "read kv.dat and kv.xm from DIR instead of the current directory", TEXT},
    {"--start", "ORDER:ROW", "open at the first frame the song reaches that position in", POSITION, 0, 255},
    {"--paused", nullptr, "open paused", FLAG},
};

constexpr ToolKey WATCH_KEYS[] = {
    {"Space", "pause or resume; at the end, play again from the start"},
    {"Left, Right", "one order position back or forward"},
    {"Up, Down", "16 rows back or forward"},
    {"Home", "back to the first frame"},
    {". ,", "paused or at the end: one frame forward or back (back holds the show)"},
    {"Tab", "show or hide the heads-up display"},
    {"F12", "save the screen as korvane_NNNN.png"},
    {"Escape", "quit"},
};

constexpr ToolCommand COMMANDS[] = {
    {"alt",
     "play a 320x200 true-colour animation through an alternative output mode picked from the menu (or write "
     "the monitor's view of the last frame to FILE)",
     {},
     ALT_OPTIONS,
     cmd_alt,
     {},
     true},
    {"bench",
     "time the hot paths (blits, layers, scenes, whole frames, scan-out, start-up, the whole show) against a "
     "memcpy of one frame",
     {},
     BENCH_OPTIONS,
     cmd_bench,
     {},
     true},
    {"capture-test",
     "write rgb.tga, indexed.tga and a three-frame test.avi into DIR through the capture writers",
     CAPTURE_TEST_ARGS,
     {},
     cmd_capture_test},
    {"contact-sheet",
     "draw every catalogue picture of an archive, labelled, on one PNG sheet",
     CONTACT_SHEET_ARGS,
     {},
     cmd_contact_sheet},
    {"extract", "write an archive's members (or the named ones) as files in DIR", EXTRACT_ARGS,
     EXTRACT_OPTIONS, cmd_extract},
    {"help", "list the commands, or describe one", HELP_ARGS, {}, cmd_help},
    {"list", "list an archive's members: name, offset, size", LIST_ARGS, {}, cmd_list},
    {"make-data",
     "generate the default data (kv.dat, kv.xm) into DIR, the same bytes on every run",
     MAKE_DATA_ARGS,
     {},
     cmd_make_data},
    {"pack", "build an archive from files, named by their upper-cased base names", PACK_ARGS, {}, cmd_pack},
    {"play", "play a module through the sound kit, printing '<ms> <order> <row>' at each row change",
     PLAY_ARGS, PLAY_OPTIONS, cmd_play},
    {"render",
     "run the whole show offline over ./kv.dat and ./kv.xm and write its picture and sound to files",
     {},
     RENDER_OPTIONS,
     cmd_render,
     {},
     true},
    {"screen-test",
     "show a test picture in 640x480x8 through the show's own display path (or write the monitor's view to "
     "FILE)",
     {},
     SCREEN_TEST_OPTIONS,
     cmd_screen_test},
    {"test-pattern",
     "write the 2048x2048 checkerboard test pattern to test.raw in the current directory",
     {},
     {},
     cmd_test_pattern},
    {"vbe-info", "list the emulated card's VBE version, video memory and modes", {}, {}, cmd_vbe_info},
    {"watch",
     "play the show in a window with keys to pause, seek, step, show a heads-up display and save the screen",
     {},
     WATCH_OPTIONS,
     cmd_watch,
     WATCH_KEYS,
     true},
};

}  // namespace

constinit const std::span<const ToolCommand> tool_commands = COMMANDS;

int cmd_help(const ToolArgs& args) {
  if (args.positional.empty()) {
    tool_print_help(stdout);
    return 0;
  }
  const ToolCommand* command = tool_find_command(args.positional[0]);
  if (!command) {
    std::fprintf(stderr, "kvtool: unknown command '%s' (try 'kvtool help')\n", args.positional[0]);
    return 2;
  }
  tool_print_command_help(stdout, *command);
  return 0;
}
