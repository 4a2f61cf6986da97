// The fuzz targets' sandbox folder, file writing and the exit hook that lets
// a target survive the loaders' error exits.
#include "fuzz_support.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "platform/base/process_exit.h"

namespace {

std::string sandbox_path;
int start_folder = -1;

[[noreturn]] void die(const char* what, const std::string& path) {
  std::perror((std::string("fuzz harness: ") + what + " " + path).c_str());
  std::abort();
}

void throw_exit(int status) { throw FuzzExit{status}; }

void remove_sandbox() {
  if (!sandbox_path.empty()) fuzz_remove_tree(sandbox_path);
}

// A run that ends in a finding never reaches its exit handlers: its folder
// is swept by the next run, which knows it by the dead process id in its name.
void sweep_stale_sandboxes(const std::string& base) {
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(base, ec)) {
    const std::string name = entry.path().filename().string();
    if (name.rfind("kvfuzz-", 0) != 0) continue;
    const long pid = std::strtol(name.c_str() + 7, nullptr, 10);
    if (pid > 0 && kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH) fuzz_remove_tree(entry.path());
  }
}

}  // namespace

void fuzz_enter_sandbox() {
  if (!sandbox_path.empty()) return;
  const char* base = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
  sweep_stale_sandboxes(base);
  std::string pattern = std::string(base) + "/kvfuzz-" + std::to_string(getpid()) + "-XXXXXX";
  if (mkdtemp(pattern.data()) == nullptr) die("cannot make", pattern);
  sandbox_path = pattern;
  start_folder = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (start_folder < 0) die("cannot open", ".");
  std::atexit(remove_sandbox);
  process_exit_set_hook(throw_exit);
}

const std::string& fuzz_sandbox() { return sandbox_path; }

FuzzInSandbox::FuzzInSandbox() {
  if (chdir(sandbox_path.c_str()) != 0) die("cannot enter", sandbox_path);
}

FuzzInSandbox::~FuzzInSandbox() {
  if (fchdir(start_folder) != 0) die("cannot go back to", "the start folder");
}

void fuzz_write_file(const std::string& path, const uint8_t* data, size_t size) {
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) die("cannot create", path);
  for (size_t done = 0; done < size;) {
    const ssize_t n = write(fd, data + done, size - done);
    if (n <= 0) die("cannot write", path);
    done += static_cast<size_t>(n);
  }
  if (close(fd) != 0) die("cannot close", path);
}

void fuzz_remove_tree(const std::string& path) {
  std::error_code ignored;
  std::filesystem::remove_all(path, ignored);
}

void fuzz_touch(const uint8_t* bytes, size_t size) {
  volatile uint8_t sink = 0;
  for (size_t i = 0; i < size; ++i) sink = sink ^ bytes[i];
}
