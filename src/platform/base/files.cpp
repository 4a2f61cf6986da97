// Output files under a temporary name with their first error kept, the
// clean-up that removes unfinished ones when the process ends early, and
// bounded reads of regular input files.
#include "platform/base/files.h"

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

void fail(OutFile& f, const char* what, int err) {
  if (f.error.empty()) f.error = std::string("can't ") + what + " " + f.path + ": " + reason(err);
}

// A hidden name in the same folder, so that the final rename stays on one
// file system and cannot be seen half-way; the process id and a counter
// keep two runs (and two outputs of one run) apart.
std::string temp_name(const std::string& path, int attempt) {
  static unsigned serial = 0;
  const size_t slash = path.rfind('/');
  const std::string dir = slash == std::string::npos ? "" : path.substr(0, slash + 1);
  const std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
  return dir + "." + base + ".part-" + std::to_string(getpid()) + "-" + std::to_string(serial++) + "-" +
         std::to_string(attempt);
}

const char* kind_of(mode_t mode) {
  if (S_ISDIR(mode)) return "a folder";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
  if (S_ISFIFO(mode)) return "a FIFO";
  if (S_ISSOCK(mode)) return "a socket";
  return "not a regular file";
}

// Creates the temporary file beside path.
int create(OutFile& f, const std::string& path) {
  f = OutFile{};
  f.path = path;
  out_file_guard_signals();
  if (path.empty() || path.back() == '/') {
    fail(f, "create", EISDIR);
    return -1;
  }
  const std::string refusal = out_file_refusal(path);
  if (!refusal.empty()) {
    f.error = refusal;
    return -1;
  }
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::string temp = temp_name(path, attempt);
    const int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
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

// The folder an entry is in and its name there ("." for a bare name).
void split(const std::string& path, std::string* dir, std::string* name) {
  std::string p = path;
  while (p.size() > 1 && p.back() == '/') p.pop_back();
  const size_t slash = p.rfind('/');
  *dir = slash == std::string::npos ? "." : slash == 0 ? "/" : p.substr(0, slash);
  *name = slash == std::string::npos ? p : p.substr(slash + 1);
}

struct Identity {
  bool known = false;
  dev_t dir_dev = 0;
  ino_t dir_ino = 0;
  std::string name;
  bool exists = false;  // a regular file (not a link): its own dev and ino
  dev_t dev = 0;
  ino_t ino = 0;
};

Identity identify(const std::string& path) {
  Identity id;
  std::string dir;
  split(path, &dir, &id.name);
  struct stat st;
  if (stat(dir.c_str(), &st) != 0) return id;
  id.known = true;
  id.dir_dev = st.st_dev;
  id.dir_ino = st.st_ino;
  if (lstat(path.c_str(), &st) == 0 && !S_ISLNK(st.st_mode)) {
    id.exists = true;
    id.dev = st.st_dev;
    id.ino = st.st_ino;
  }
  return id;
}

bool same(const Identity& a, const Identity& b) {
  if (!a.known || !b.known) return false;
  if (a.exists && b.exists && a.dev == b.dev && a.ino == b.ino) return true;
  return a.dir_dev == b.dir_dev && a.dir_ino == b.dir_ino && a.name == b.name;
}

}  // namespace

std::string out_file_refusal(const std::string& path) {
  struct stat st;
  if (lstat(path.c_str(), &st) != 0 || S_ISREG(st.st_mode) || S_ISLNK(st.st_mode)) return "";
  return "can't write " + path + ": it is " + kind_of(st.st_mode) + ", not a regular file";
}

void out_file_remove_pending() { remove_pending(); }

void out_file_track_temp(const std::string& temp) {
  out_file_guard_signals();
  track(temp);
}

void out_file_untrack_temp(const std::string& temp) { untrack(temp); }

void out_file_fail(OutFile& f, const std::string& why) {
  if (f.error.empty()) f.error = why;
}

void out_file_guard_signals() {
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

void out_file_track_writer(pid_t pid) {
  out_file_guard_signals();
  pending_writer = pid;
}

void out_file_track_folder(const std::string& dir) {
  out_file_guard_signals();
  track(dir, 2);
}

void out_file_keep_folder(const std::string& dir) { untrack(dir); }

bool out_file_open(OutFile& f, const std::string& path) {
  const int fd = create(f, path);
  if (fd < 0) return false;
  f.file = fdopen(fd, "wb");
  if (!f.file) {
    fail(f, "create", errno);
    close(fd);
    out_file_discard(f);
    return false;
  }
  return true;
}

bool out_file_reserve(OutFile& f, const std::string& path) {
  const int fd = create(f, path);
  if (fd < 0) return false;
  close(fd);
  return true;
}

bool out_file_write(OutFile& f, const void* data, size_t size) {
  if (!f.error.empty() || !f.file) return false;
  if (size == 0) return true;
  if (std::fwrite(data, 1, size, f.file) != size) {
    fail(f, "write", errno);
    return false;
  }
  f.size += static_cast<int64_t>(size);
  return true;
}

bool out_file_patch(OutFile& f, int64_t offset, const void* data, size_t size) {
  if (!f.error.empty() || !f.file) return false;
  if (std::fseek(f.file, static_cast<long>(offset), SEEK_SET) != 0 ||
      std::fwrite(data, 1, size, f.file) != size || std::fseek(f.file, 0, SEEK_END) != 0) {
    fail(f, "write", errno);
    return false;
  }
  return true;
}

bool out_file_close(OutFile& f) {
  if (!f.file) return f.error.empty();
  std::FILE* file = f.file;
  f.file = nullptr;
  errno = 0;
  if (std::fflush(file) != 0) fail(f, "write", errno);
  if (std::fclose(file) != 0) fail(f, "write", errno);
  return f.error.empty();
}

bool out_file_commit(OutFile& f) {
  if (!out_file_close(f)) {
    out_file_discard(f);
    return false;
  }
  if (f.temp.empty()) return false;
  // Checked again at the last moment: a folder or device put there while
  // the file was written is not replaced either.
  const std::string refusal = out_file_refusal(f.path);
  if (!refusal.empty()) {
    f.error = refusal;
    out_file_discard(f);
    return false;
  }
  if (std::rename(f.temp.c_str(), f.path.c_str()) != 0) {
    fail(f, "create", errno);
    out_file_discard(f);
    return false;
  }
  untrack(f.temp);
  f.temp.clear();
  return true;
}

void out_file_discard(OutFile& f) {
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

bool out_file_commit_new(OutFile& f) {
  if (!out_file_close(f)) {
    out_file_discard(f);
    return false;
  }
  if (f.temp.empty()) return false;
  // link() never replaces an existing name, so a name taken meanwhile stays
  // as it was and the caller can try the next one.
  if (link(f.temp.c_str(), f.path.c_str()) != 0) {
    const int err = errno;
    if (err != EEXIST) {
      fail(f, "create", err);
      out_file_discard(f);
    }
    errno = err;
    return false;
  }
  unlink(f.temp.c_str());
  untrack(f.temp);
  f.temp.clear();
  return true;
}

bool out_file_write_whole(const std::string& path, const void* data, size_t size, std::string* error) {
  OutFile f;
  if (!out_file_open(f, path) || !out_file_write(f, data, size) || !out_file_commit(f)) {
    out_file_discard(f);
    *error = f.error;
    return false;
  }
  return true;
}

std::string out_files_clash(std::span<const OutName> outputs) {
  std::vector<Identity> ids;
  for (const OutName& o : outputs) ids.push_back(o.path.empty() ? Identity{} : identify(o.path));
  for (size_t i = 0; i < outputs.size(); ++i)
    for (size_t j = i + 1; j < outputs.size(); ++j) {
      if (outputs[i].path.empty() || outputs[j].path.empty()) continue;
      if (outputs[i].path == outputs[j].path || same(ids[i], ids[j]))
        return std::string(outputs[i].option) + " and " + outputs[j].option + " name the same file";
    }
  return "";
}

bool out_file_in_folder(const std::string& path, const std::string& dir, std::string* name) {
  std::string parent;
  split(path, &parent, name);
  struct stat a, b;
  if (stat(parent.c_str(), &a) != 0 || stat(dir.c_str(), &b) != 0) {
    // A folder not made yet: compare the names as given.
    std::string d = dir;
    while (d.size() > 1 && d.back() == '/') d.pop_back();
    return parent == d;
  }
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

namespace {

bool input_usable(int fd, uint64_t max_bytes, uint64_t* size, std::string* error) {
  struct stat st;
  if (fstat(fd, &st) != 0) {
    *error = reason(errno);
    return false;
  }
  if (!S_ISREG(st.st_mode)) {
    *error = std::string("it is ") + kind_of(st.st_mode) + ", not a regular file";
    return false;
  }
  if (static_cast<uint64_t>(st.st_size) > max_bytes) {
    *error = "larger than the " + std::to_string(max_bytes) + " bytes an input may have";
    return false;
  }
  *size = static_cast<uint64_t>(st.st_size);
  return true;
}

// Opens without waiting on a FIFO that has no writer, so that the type
// check comes first.
int open_input(const std::string& path, std::string* error) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) *error = reason(errno);
  return fd;
}

}  // namespace

bool in_file_check(const std::string& path, uint64_t max_bytes, std::string* error) {
  const int fd = open_input(path, error);
  if (fd < 0) return false;
  uint64_t size = 0;
  const bool ok = input_usable(fd, max_bytes, &size, error);
  close(fd);
  return ok;
}

bool in_file_read(const std::string& path, uint64_t max_bytes, std::vector<uint8_t>* bytes,
                  std::string* error) {
  const int fd = open_input(path, error);
  if (fd < 0) return false;
  uint64_t size = 0;
  if (!input_usable(fd, max_bytes, &size, error)) {
    close(fd);
    return false;
  }
  bytes->assign(static_cast<size_t>(size), 0);
  uint64_t done = 0;
  while (done < size) {
    const ssize_t n = read(fd, bytes->data() + done, static_cast<size_t>(size - done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // A file that shrank while it was read is as good as unreadable.
      *error = n == 0 ? std::string("it changed while it was read") : reason(errno);
      close(fd);
      return false;
    }
    done += static_cast<uint64_t>(n);
  }
  close(fd);
  return true;
}

namespace {
const char* data_place = nullptr;
}  // namespace

void data_error_set_place(const char* place) { data_place = place; }

void data_error_place(const std::string& file) {
  const char* me = program_invocation_short_name;
  char folder[4096];
  if (data_place)
    std::fprintf(stderr, "%s: the data file was %s %s\n", me, file.c_str(), data_place);
  else if (!file.empty() && file[0] == '/')
    std::fprintf(stderr, "%s: the data file was %s\n", me, file.c_str());
  else if (getcwd(folder, sizeof folder))
    std::fprintf(stderr, "%s: the data file was %s in the folder %s\n", me, file.c_str(), folder);
  else
    std::fprintf(stderr, "%s: the data file was %s in the current folder, which can't be named: %s\n", me,
                 file.c_str(), std::strerror(errno));
  std::fflush(stderr);
}
