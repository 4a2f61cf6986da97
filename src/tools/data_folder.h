// Where kvtool's commands that run the show read kv.dat and kv.xm: the
// folder they start in or, for an installed kvtool started elsewhere, the
// data installed with it.
#pragma once

#include <initializer_list>
#include <span>
#include <string>

#include "platform/host/data_home.h"

// Changes into the installed data folder when this kvtool is installed and
// the current folder lacks one of files. The paths named (the command's
// output files, as given on the command line) are made absolute first, so
// they still mean the folder the command was started in. False, after a
// message headed by program, when the data folder cannot be entered.
bool tool_enter_show_data(const char* program, std::initializer_list<std::string*> paths,
                          std::span<const char* const> files = SHOW_DATA_FILES);
