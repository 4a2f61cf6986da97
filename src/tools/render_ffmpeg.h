// Handing the offline renderer's AVI to ffmpeg for MP4 and WebM: finding the
// program on the PATH and running it with an argument vector, never a shell.
#pragma once

#include <string>
#include <vector>

// The full name of an executable called name in a folder of PATH; empty when
// there is none.
std::string render_find_program(const std::string& name);

// The arguments that turn the AVI at input into output in the given
// container ("mp4" or "webm"), quietly and without asking anything.
std::vector<std::string> render_ffmpeg_args(const std::string& input, const std::string& output,
                                            const std::string& container);

// Runs program with args (args[0] being the name it sees) and standard input
// from /dev/null; its output goes where ours goes. Returns its exit status,
// or -1 when it could not be started or was ended by a signal; message says why.
int render_run_program(const std::string& program, const std::vector<std::string>& args,
                       std::string& message);
