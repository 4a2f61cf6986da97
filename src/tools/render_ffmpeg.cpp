// PATH search and fork/exec for the encoder, with the codec settings for
// each container the renderer offers through it.
#include "tools/render_ffmpeg.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

std::string render_find_program(const std::string& name) {
  const char* path = std::getenv("PATH");
  if (!path || name.empty()) return "";
  const std::string dirs = path;
  size_t start = 0;
  for (;;) {
    const size_t colon = dirs.find(':', start);
    const size_t length = (colon == std::string::npos ? dirs.size() : colon) - start;
    // An empty PATH entry means the current folder.
    const std::string candidate = (length == 0 ? std::string(".") : dirs.substr(start, length)) + "/" + name;
    struct stat st;
    if (stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(candidate.c_str(), X_OK) == 0)
      return candidate;
    if (colon == std::string::npos) return "";
    start = colon + 1;
  }
}

std::vector<std::string> render_ffmpeg_args(const std::string& input, const std::string& output,
                                            const std::string& container) {
  std::vector<std::string> args = {"ffmpeg", "-nostdin", "-y", "-loglevel", "error", "-i", input};
  if (container == "webm") {
    args.insert(args.end(),
                {"-c:v", "libvpx-vp9", "-crf", "30", "-b:v", "0", "-row-mt", "1", "-deadline", "good",
                 "-cpu-used", "4", "-pix_fmt", "yuv420p", "-c:a", "libopus", "-b:a", "160k"});
  } else {
    args.insert(args.end(), {"-c:v", "libx264", "-crf", "18", "-preset", "medium", "-pix_fmt", "yuv420p",
                             "-c:a", "aac", "-b:a", "192k", "-movflags", "+faststart"});
  }
  // The output keeps a temporary name until it is complete, so the container
  // cannot be guessed from its extension.
  args.insert(args.end(), {"-f", container, output});
  return args;
}

int render_run_program(const std::string& program, const std::vector<std::string>& args,
                       std::string& message) {
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  std::fflush(nullptr);
  const pid_t pid = fork();
  if (pid < 0) {
    message = std::string("can't start ") + program + ": " + std::strerror(errno);
    return -1;
  }
  if (pid == 0) {
    const int null_in = open("/dev/null", O_RDONLY);
    if (null_in >= 0) dup2(null_in, STDIN_FILENO);
    execv(program.c_str(), argv.data());
    _exit(127);
  }
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) {
      message = std::string("lost track of ") + program + ": " + std::strerror(errno);
      return -1;
    }
  }
  if (WIFEXITED(status)) {
    if (WEXITSTATUS(status) == 127)
      message = "can't run " + program;
    else if (WEXITSTATUS(status) != 0)
      message = program + " failed with status " + std::to_string(WEXITSTATUS(status));
    return WEXITSTATUS(status);
  }
  message = program + " was ended by signal " + std::to_string(WTERMSIG(status));
  return -1;
}
