// Temporary-name output files with their first error kept, and the clean-up
// that removes unfinished ones when the process ends early.
#include "tools/render_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

namespace {

// Unfinished temporary files, in plain storage that a signal handler can
// read and that exit handlers find intact after static destructors ran.
constexpr int PENDING_SLOTS = 16;
constexpr size_t PENDING_PATH = 4096;
char pending[PENDING_SLOTS][PENDING_PATH];
// 0: free, 1: a temporary file, 2: a folder made for the outputs.
volatile sig_atomic_t pending_used[PENDING_SLOTS];

constexpr int GUARDED_SIGNALS[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
using SignalHandler = void (*)(int);
SignalHandler previous_handler[64];
bool exit_hook_installed = false;

// A program writing one of the temporary files (ffmpeg); 0 for none.
volatile sig_atomic_t pending_writer = 0;

// The writer first, so that it cannot write a file again once removed (it
// writes some in a second pass, by name); files next, so that the folders
// they were in are empty by then. Only calls a signal handler may make.
void remove_pending() {
  if (const pid_t writer = pending_writer) {
    kill(writer, SIGKILL);
    while (waitpid(writer, nullptr, 0) < 0 && errno == EINTR) {
    }
    pending_writer = 0;
  }
  for (int kind = 1; kind <= 2; ++kind)
    for (int i = 0; i < PENDING_SLOTS; ++i)
      if (pending_used[i] == kind) {
        if (kind == 1)
          unlink(pending[i]);
        else
          rmdir(pending[i]);
        pending_used[i] = 0;
      }
}

void on_fatal_signal(int sig) {
  remove_pending();
  const SignalHandler previous = previous_handler[sig];
  if (previous != SIG_DFL && previous != SIG_IGN && previous != on_fatal_signal) {
    previous(sig);  // e.g. the console restoring the terminal before it re-raises
    return;
  }
  std::signal(sig, SIG_DFL);
  std::raise(sig);
}

void track(const std::string& path, int kind = 1) {
  if (path.size() >= PENDING_PATH) return;
  for (int i = 0; i < PENDING_SLOTS; ++i)
    if (!pending_used[i]) {
      std::memcpy(pending[i], path.c_str(), path.size() + 1);
      pending_used[i] = kind;
      return;
    }
}

void untrack(const std::string& temp) {
  for (int i = 0; i < PENDING_SLOTS; ++i)
    if (pending_used[i] && temp == pending[i]) pending_used[i] = 0;
}

std::string reason(int err) { return std::strerror(err); }

void fail(RenderFile& f, const char* what, int err) {
  if (f.error.empty()) f.error = std::string("can't ") + what + " " + f.path + ": " + reason(err);
}

// A hidden name in the same folder, so that the final rename stays on one
// file system and cannot be seen half-way.
std::string temp_name(const std::string& path, int attempt) {
  const size_t slash = path.rfind('/');
  const std::string dir = slash == std::string::npos ? "" : path.substr(0, slash + 1);
  const std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
  return dir + "." + base + ".part-" + std::to_string(getpid()) + "-" + std::to_string(attempt);
}

bool is_special(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode);
}

// Creates the file to write: the temporary one, or the special file itself.
int create(RenderFile& f, const std::string& path) {
  f = RenderFile{};
  f.path = path;
  render_file_guard_signals();
  if (path.empty() || path.back() == '/') {
    fail(f, "create", EISDIR);
    return -1;
  }
  if (is_special(path)) {
    const int fd = open(path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    if (fd < 0) fail(f, "create", errno);
    return fd;
  }
  struct stat st;
  if (stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
    fail(f, "create", EISDIR);
    return -1;
  }
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::string temp = temp_name(path, attempt);
    const int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0) {
      f.temp = temp;
      track(temp);
      return fd;
    }
    if (errno != EEXIST) break;
  }
  fail(f, "create", errno);
  return -1;
}

}  // namespace

void render_file_guard_signals() {
  if (!exit_hook_installed) {
    exit_hook_installed = true;
    std::atexit(remove_pending);
  }
  for (int sig : GUARDED_SIGNALS) {
    const SignalHandler previous = std::signal(sig, on_fatal_signal);
    if (previous == SIG_IGN) {
      std::signal(sig, SIG_IGN);  // a run started with the signal ignored keeps it so
    } else if (previous != on_fatal_signal && previous != SIG_ERR) {
      previous_handler[sig] = previous;
    }
  }
}

void render_file_track_writer(pid_t pid) {
  render_file_guard_signals();
  pending_writer = pid;
}

void render_file_track_folder(const std::string& dir) {
  render_file_guard_signals();
  track(dir, 2);
}

void render_file_keep_folder(const std::string& dir) { untrack(dir); }

bool render_file_open(RenderFile& f, const std::string& path) {
  const int fd = create(f, path);
  if (fd < 0) return false;
  f.file = fdopen(fd, "wb");
  if (!f.file) {
    fail(f, "create", errno);
    close(fd);
    render_file_discard(f);
    return false;
  }
  return true;
}

bool render_file_reserve(RenderFile& f, const std::string& path) {
  const int fd = create(f, path);
  if (fd < 0) return false;
  close(fd);
  return true;
}

bool render_file_write(RenderFile& f, const void* data, size_t size) {
  if (!f.error.empty() || !f.file) return false;
  if (size == 0) return true;
  if (std::fwrite(data, 1, size, f.file) != size) {
    fail(f, "write", errno);
    return false;
  }
  f.size += static_cast<int64_t>(size);
  return true;
}

bool render_file_patch(RenderFile& f, int64_t offset, const void* data, size_t size) {
  if (!f.error.empty() || !f.file) return false;
  if (std::fseek(f.file, static_cast<long>(offset), SEEK_SET) != 0 ||
      std::fwrite(data, 1, size, f.file) != size || std::fseek(f.file, 0, SEEK_END) != 0) {
    fail(f, "write", errno);
    return false;
  }
  return true;
}

bool render_file_close(RenderFile& f) {
  if (!f.file) return f.error.empty();
  std::FILE* file = f.file;
  f.file = nullptr;
  errno = 0;
  if (std::fflush(file) != 0) fail(f, "write", errno);
  if (std::fclose(file) != 0) fail(f, "write", errno);
  return f.error.empty();
}

bool render_file_commit(RenderFile& f) {
  if (!render_file_close(f)) {
    render_file_discard(f);
    return false;
  }
  if (f.temp.empty()) return true;
  if (std::rename(f.temp.c_str(), f.path.c_str()) != 0) {
    fail(f, "create", errno);
    render_file_discard(f);
    return false;
  }
  untrack(f.temp);
  f.temp.clear();
  return true;
}

void render_file_discard(RenderFile& f) {
  if (f.file) {
    std::fclose(f.file);
    f.file = nullptr;
  }
  if (!f.temp.empty()) {
    unlink(f.temp.c_str());
    untrack(f.temp);
    f.temp.clear();
  }
}
