// Where an installed korvane or kvtool reads the show's data: the current
// folder when it holds the files, else the data folder installed beside it.
#pragma once

#include <span>
#include <string>

// The files the show reads from its current folder.
inline constexpr const char* SHOW_DATA_FILES[] = {"kv.dat", "kv.xm"};

// Marks this program as an installed copy whose data folder lies at
// relative_dir from the folder of its own executable file (symbolic links
// resolved), e.g. "../share/games/korvane". The build-tree programs pass ""
// (or never call it) and so never look anywhere but the current folder.
void data_home_set_installed(const char* relative_dir);

// The installed data folder, or "" for a build-tree copy.
std::string data_home_installed();

// The folder a run needing these files should change into: "" when this
// copy is not installed or the current folder holds every one of them;
// otherwise the installed data folder. When the current folder holds some
// but not all, a note on the error output, headed by program, says which
// one is missing and where the data comes from instead.
std::string data_home_fallback(const char* program, std::span<const char* const> files = SHOW_DATA_FILES);

// Changes into folder. False, after a message on the error output naming
// the folder and the reason, when that fails.
bool data_home_enter(const std::string& folder, const char* program);
