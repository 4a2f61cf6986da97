// kvtool's subcommands: the table in commands.cpp gives each its arguments,
// options and help; each runs in its own cmd_<name>.cpp from the parsed arguments.
#pragma once

#include "tools/cli/options.h"

int cmd_help(const ToolArgs& args);
int cmd_alt(const ToolArgs& args);
int cmd_bench(const ToolArgs& args);
int cmd_capture_test(const ToolArgs& args);
int cmd_contact_sheet(const ToolArgs& args);
int cmd_extract(const ToolArgs& args);
int cmd_list(const ToolArgs& args);
int cmd_make_data(const ToolArgs& args);
int cmd_pack(const ToolArgs& args);
int cmd_play(const ToolArgs& args);
int cmd_render(const ToolArgs& args);
int cmd_screen_test(const ToolArgs& args);
int cmd_test_pattern(const ToolArgs& args);
int cmd_vbe_info(const ToolArgs& args);
int cmd_watch(const ToolArgs& args);
