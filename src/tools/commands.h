// kvtool's subcommands: one entry per command, each implemented in its own
// cmd_<name>.cpp as int cmd_<name>(int argc, char** argv), argv[0] being the
// command's name. Each returns the process exit status.
#pragma once

struct ToolCommand {
  const char* name;
  const char* args;     // argument synopsis for the help text
  const char* summary;  // one line
  int (*run)(int argc, char** argv);
};

// The table, ended by an entry with a null name.
extern const ToolCommand tool_commands[];

// True when argv holds -h or --help after the command name.
bool tool_wants_help(int argc, char** argv);
// Prints "usage: kvtool NAME ARGS" and the summary of one command to stdout.
int tool_usage(const char* name);

int cmd_help(int argc, char** argv);
int cmd_alt(int argc, char** argv);
int cmd_bench(int argc, char** argv);
int cmd_capture_test(int argc, char** argv);
int cmd_contact_sheet(int argc, char** argv);
int cmd_extract(int argc, char** argv);
int cmd_list(int argc, char** argv);
int cmd_make_data(int argc, char** argv);
int cmd_pack(int argc, char** argv);
int cmd_play(int argc, char** argv);
int cmd_render(int argc, char** argv);
int cmd_screen_test(int argc, char** argv);
int cmd_test_pattern(int argc, char** argv);
int cmd_vbe_info(int argc, char** argv);
int cmd_watch(int argc, char** argv);
