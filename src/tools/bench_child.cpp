// Forking, waiting and shared result memory for kvtool bench's measurements
// of the show in processes of their own.
#include "tools/bench_child.h"

#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "platform/base/process_exit.h"

void* bench_shared(size_t bytes) {
  void* p = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
  if (p == MAP_FAILED) {
    std::fprintf(stderr, "kvtool bench: no memory for the results\n");
    process_exit(1);
  }
  return p;
}

BenchChild bench_in_child(void (*fn)(void*), void* ctx) {
  BenchChild result;
  std::FILE* kept = std::tmpfile();
  std::fflush(stdout);
  std::fflush(stderr);
  const pid_t pid = fork();
  if (pid < 0) {
    if (kept) std::fclose(kept);
    result.output = "fork failed";
    return result;
  }
  if (pid == 0) {
    if (kept) dup2(fileno(kept), STDOUT_FILENO);
    fn(ctx);
    std::fflush(stdout);
    _exit(0);
  }
  int status = 0;
  struct rusage usage {};
  pid_t waited;
  do waited = wait4(pid, &status, 0, &usage);
  while (waited < 0 && errno == EINTR);
  if (waited < 0) {
    if (kept) std::fclose(kept);
    result.output = "lost the child process";
    return result;
  }
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  result.max_rss_mib = static_cast<double>(usage.ru_maxrss) / 1024.0;  // ru_maxrss is in KiB
  if (kept) {
    std::rewind(kept);
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, kept)) > 0) result.output.append(buffer, n);
    std::fclose(kept);
  }
  return result;
}

int bench_stdout_to_stderr() {
  std::fflush(stdout);
  const int saved = dup(STDOUT_FILENO);
  dup2(STDERR_FILENO, STDOUT_FILENO);
  return saved;
}

void bench_stdout_restore(int saved) {
  std::fflush(stdout);
  if (saved >= 0) {
    dup2(saved, STDOUT_FILENO);
    close(saved);
  }
}
