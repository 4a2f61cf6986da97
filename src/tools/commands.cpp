// The table of kvtool's subcommands and the shared help text.
#include "tools/commands.h"

#include <cstdio>
#include <cstring>

// Keep the table in alphabetical order; help lists it as it stands.
const ToolCommand tool_commands[] = {
    {"alt", "[--choice N] [--frames N] [--png FILE]",
     "play a 320x200 true-colour animation through an alternative output mode picked from the menu (or write "
     "the monitor's view of the last frame to FILE)",
     cmd_alt},
    {"bench", "[--json] [--data DIR] [--quick]",
     "time the hot paths (blits, layers, scenes, whole frames, scan-out, start-up, the whole show) against a "
     "memcpy of one frame",
     cmd_bench},
    {"capture-test", "DIR",
     "write rgb.tga, indexed.tga and a three-frame test.avi into DIR through the capture writers",
     cmd_capture_test},
    {"contact-sheet", "ARCHIVE OUT.png",
     "draw every catalogue picture of an archive, labelled, on one PNG sheet", cmd_contact_sheet},
    {"extract", "[--force] ARCHIVE DIR [NAME...]",
     "write an archive's members (or the named ones) as files in DIR", cmd_extract},
    {"help", "[COMMAND]", "list the commands, or describe one", cmd_help},
    {"list", "ARCHIVE", "list an archive's members: name, offset, size", cmd_list},
    {"make-data", "DIR", "generate the default data (kv.dat, kv.xm) into DIR, the same bytes on every run",
     cmd_make_data},
    {"pack", "ARCHIVE FILE...", "build an archive from files, named by their upper-cased base names",
     cmd_pack},
    {"play", "FILE.xm [--seconds N] [--realtime]",
     "play a module through the sound kit, printing '<ms> <order> <row>' at each row change", cmd_play},
    {"render",
     "[--out FILE.avi|.mp4|.webm] [--png DIR] [--wav FILE] [--digests FILE] [--fps N] [--frames N] "
     "[--skip-to ORDER:ROW]",
     "run the whole show offline over ./kv.dat and ./kv.xm and write its picture and sound to files",
     cmd_render},
    {"screen-test", "[--png FILE]",
     "show a test picture in 640x480x8 through the show's own display path (or write the monitor's view to "
     "FILE)",
     cmd_screen_test},
    {"test-pattern", "", "write the 2048x2048 checkerboard test pattern to test.raw in the current directory",
     cmd_test_pattern},
    {"vbe-info", "", "list the emulated card's VBE version, video memory and modes", cmd_vbe_info},
    {nullptr, nullptr, nullptr, nullptr},
};

bool tool_wants_help(int argc, char** argv) {
  for (int i = 1; i < argc; ++i)
    if (std::strcmp(argv[i], "-h") == 0 || std::strcmp(argv[i], "--help") == 0) return true;
  return false;
}

int tool_usage(const char* name) {
  for (const ToolCommand* c = tool_commands; c->name; ++c) {
    if (std::strcmp(c->name, name) == 0) {
      std::printf("usage: kvtool %s %s\n  %s\n", c->name, c->args, c->summary);
      return 0;
    }
  }
  std::fprintf(stderr, "kvtool: unknown command '%s' (try 'kvtool help')\n", name);
  return 2;
}

int cmd_help(int argc, char** argv) {
  if (argc > 1 && argv[1][0] != '-') return tool_usage(argv[1]);
  std::printf("kvtool: the tools around the korvane show\n\nusage: kvtool COMMAND [ARGS]\n\n");
  for (const ToolCommand* c = tool_commands; c->name; ++c) std::printf("  %-14s %s\n", c->name, c->summary);
  std::printf("\n'kvtool COMMAND --help' describes one command.\n");
  return 0;
}
