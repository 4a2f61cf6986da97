// Runs code or a program in a child process and collects what it printed and
// how it ended, for tests of paths that end the process (fatal_error, kit
// failures) and end-to-end runs of korvane and kvtool.
#pragma once

#include <functional>
#include <string>
#include <vector>

struct ChildResult {
  int status = -1;  // exit status, or -1 when it did not exit normally
  int signal = 0;   // the signal that ended it, if any
  std::string out;  // everything written to standard output
  std::string err;  // everything written to standard error
};

// Forks; the child changes to dir (when not empty), runs fn with stdout and
// stderr captured and exits 0 if fn returns.
ChildResult run_in_child(const std::function<void()>& fn, const std::string& dir = "");

// Runs argv[0] with the given arguments in dir; stdin is fed from input.
// extra_env entries ("NAME=value") are added to the environment.
ChildResult run_program(const std::vector<std::string>& argv, const std::string& dir = "",
                        const std::string& input = "", const std::vector<std::string>& extra_env = {});

// A fresh empty directory under the system's temporary folder, removed with
// everything in it when the object goes.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& path() const { return path_; }
  std::string file(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

std::string read_file(const std::string& path);
void write_file(const std::string& path, const std::string& bytes);
