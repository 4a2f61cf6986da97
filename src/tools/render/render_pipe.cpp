// The encoder's two pipes, written with poll so that neither stream can hold
// the other up whichever ffmpeg wants next.
#include "tools/render/render_pipe.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "platform/base/files.h"
#include "platform/kit/kit.h"
#include "tools/render/render_scale.h"

namespace {

constexpr int VIDEO_FD = 3;  // pipe:3 in ffmpeg's arguments
constexpr int AUDIO_FD = 4;  // pipe:4
// Sound ffmpeg has not read yet is kept up to this much (about a minute and
// a half) before writing waits for it.
constexpr size_t SOUND_BACKLOG = 16u << 20;
constexpr int WAIT_MS = 1000;
// A write that failed because ffmpeg closed its input waits this long for
// ffmpeg to end, so that its status (not a broken pipe) is what is said.
constexpr int GONE_WAIT_MS = 10000;
// An ffmpeg that is alive but takes no input (or does not end once the input
// is all sent) for this long is stuck, e.g. on a full disk: it is ended.
constexpr int STALL_SECONDS = 60;

int64_t now_ms() {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<int64_t>(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

// KVTOOL_ENCODER_STALL_SECONDS shortens the bound for the tests of a stuck
// encoder; anything else gets the default.
int stall_ms() {
  const char* text = std::getenv("KVTOOL_ENCODER_STALL_SECONDS");
  const int seconds = text ? std::atoi(text) : 0;
  return 1000 * (seconds > 0 ? seconds : STALL_SECONDS);
}

bool fail(RenderPipe& p, const std::string& why) {
  if (p.error.empty()) p.error = why;
  return false;
}

// ffmpeg's lines name the temporary file; the user knows the real one.
void show_log_line(const RenderPipe& p, std::string line) {
  if (!p.hidden.empty())
    for (size_t at = line.find(p.hidden); at != std::string::npos;
         at = line.find(p.hidden, at + p.shown.size()))
      line.replace(at, p.hidden.size(), p.shown);
  std::fprintf(stderr, "%s\n", line.c_str());
}

// Passes on what ffmpeg has written to its error output so far, line by
// line; at its end the pipe is closed.
void drain_log(RenderPipe& p) {
  char buf[4096];
  while (p.log >= 0) {
    const ssize_t n = read(p.log, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
    if (n <= 0) {
      if (!p.log_line.empty()) show_log_line(p, p.log_line);
      p.log_line.clear();
      close(p.log);
      p.log = -1;
      return;
    }
    p.log_line.append(buf, static_cast<size_t>(n));
    for (size_t end; (end = p.log_line.find('\n')) != std::string::npos;) {
      show_log_line(p, p.log_line.substr(0, end));
      p.log_line.erase(0, end + 1);
    }
  }
}

std::string signal_text(int sig) {
  const char* name = sigabbrev_np(sig);
  return "signal " + std::to_string(sig) + (name ? std::string(" (SIG") + name + ")" : std::string());
}

// Waits up to ms for ffmpeg to end, passing its lines on meanwhile. True,
// with its wait status, when it ended (or cannot be waited for: status -1).
bool wait_for_end(RenderPipe& p, int ms, int* status) {
  const int64_t deadline = now_ms() + ms;
  for (;;) {
    const pid_t r = waitpid(p.pid, status, WNOHANG);
    if (r == p.pid || (r < 0 && errno != EINTR)) {
      if (r < 0) *status = -1;
      p.pid = -1;
      out_file_track_writer(0);
      drain_log(p);
      return true;
    }
    const int64_t left = deadline - now_ms();
    if (left <= 0) return false;
    pollfd fd = {p.log, POLLIN, 0};
    poll(&fd, p.log >= 0 ? 1 : 0, static_cast<int>(left < 50 ? left : 50));
    drain_log(p);
  }
}

void kill_and_reap(RenderPipe& p) {
  if (p.pid < 0) return;
  kill(p.pid, SIGKILL);
  int status = 0;
  while (waitpid(p.pid, &status, 0) < 0 && errno == EINTR) {
  }
  p.pid = -1;
  out_file_track_writer(0);
  drain_log(p);
}

// What an ended ffmpeg's wait status says.
std::string ended_text(int status, const char* exited) {
  if (status < 0) return std::string("lost track of ffmpeg: ") + std::strerror(ECHILD);
  if (WIFEXITED(status)) return exited + std::to_string(WEXITSTATUS(status));
  return "ffmpeg was ended by " + signal_text(WTERMSIG(status));
}

// True while ffmpeg runs; otherwise the reason it stopped is the error.
bool still_running(RenderPipe& p) {
  int status = 0;
  const pid_t r = waitpid(p.pid, &status, WNOHANG);
  if (r == 0) return true;
  if (r == p.pid) {
    p.pid = -1;
    out_file_track_writer(0);
    drain_log(p);
    return fail(p, ended_text(status, "ffmpeg stopped early with status "));
  }
  return fail(p, std::string("lost track of ffmpeg: ") + std::strerror(errno));
}

// ffmpeg closed its input: it is ending or has ended. Its status, once it
// has, says why; one that lives on without reading is ended here.
void gone(RenderPipe& p) {
  int status = 0;
  if (wait_for_end(p, GONE_WAIT_MS, &status)) {
    fail(p, ended_text(status, "ffmpeg stopped early with status "));
    return;
  }
  kill_and_reap(p);
  fail(p, "ffmpeg stopped reading its input");
}

// One write to a pipe: the bytes it took, 0 when it takes none now, -1 on failure.
ssize_t put(RenderPipe& p, int fd, const uint8_t* bytes, size_t size) {
  const ssize_t n = write(fd, bytes, size);
  if (n > 0) p.quiet_since_ms = now_ms();
  if (n >= 0) return n;
  if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) return 0;
  if (errno == EPIPE) {
    gone(p);
  } else {
    fail(p, std::string("can't write to ffmpeg: ") + std::strerror(errno));
  }
  return -1;
}

// Writes from a queue what its pipe takes now; false on failure.
bool send(RenderPipe& p, int fd, std::vector<uint8_t>& queue, size_t& sent) {
  while (sent < queue.size()) {
    const ssize_t n = put(p, fd, queue.data() + sent, queue.size() - sent);
    if (n < 0) return false;
    if (n == 0) break;
    sent += static_cast<size_t>(n);
  }
  if (sent == queue.size()) {
    queue.clear();
    sent = 0;
  } else if (sent >= queue.size() / 2) {
    queue.erase(queue.begin(), queue.begin() + static_cast<std::ptrdiff_t>(sent));
    sent = 0;
  }
  return true;
}

// Writes both queues until the picture left is within picture_limit bytes
// and the sound within sound_limit.
bool pump(RenderPipe& p, size_t picture_limit, size_t sound_limit) {
  for (;;) {
    if (!send(p, p.video, p.picture, p.picture_sent) || !send(p, p.audio, p.sound, p.sound_sent))
      return false;
    const size_t picture_left = p.picture.size() - p.picture_sent;
    const size_t sound_left = p.sound.size() - p.sound_sent;
    if (picture_left <= picture_limit && sound_left <= sound_limit) return true;
    pollfd fds[3];
    nfds_t n = 0;
    if (picture_left > 0) fds[n++] = {p.video, POLLOUT, 0};
    if (sound_left > 0) fds[n++] = {p.audio, POLLOUT, 0};
    if (p.log >= 0) fds[n++] = {p.log, POLLIN, 0};
    const int r = poll(fds, n, WAIT_MS);
    if (r < 0 && errno != EINTR)
      return fail(p, std::string("can't wait for ffmpeg: ") + std::strerror(errno));
    drain_log(p);
    if (!still_running(p)) return false;
    if (now_ms() - p.quiet_since_ms >= stall_ms()) {
      kill_and_reap(p);
      return fail(p,
                  "ffmpeg took no input for " + std::to_string(stall_ms() / 1000) + " seconds; it was ended");
    }
  }
}

// Runs ffprobe on the file ffmpeg wrote: its stdout, and false when it
// could not run, failed or said anything on its error output (a file that
// ends early, a missing index).
bool probe(const std::string& ffprobe, const std::string& file, std::string* out) {
  int pipes[2][2];
  if (pipe2(pipes[0], O_CLOEXEC) != 0) return false;
  if (pipe2(pipes[1], O_CLOEXEC) != 0) {
    close(pipes[0][0]);
    close(pipes[0][1]);
    return false;
  }
  std::fflush(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(pipes[0][1], STDOUT_FILENO);
    dup2(pipes[1][1], STDERR_FILENO);
    const int null_in = open("/dev/null", O_RDONLY);
    if (null_in >= 0) dup2(null_in, STDIN_FILENO);
    execl(ffprobe.c_str(), "ffprobe", "-v", "error", "-count_packets", "-show_entries",
          "stream=codec_type,nb_read_packets", "-of", "csv=p=0", file.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  close(pipes[0][1]);
  close(pipes[1][1]);
  std::string err;
  pollfd fds[2] = {{pipes[0][0], POLLIN, 0}, {pipes[1][0], POLLIN, 0}};
  int open_fds = 2;
  while (pid > 0 && open_fds > 0) {
    if (poll(fds, 2, -1) < 0 && errno != EINTR) break;
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || !fds[i].revents) continue;
      char buf[4096];
      const ssize_t n = read(fds[i].fd, buf, sizeof buf);
      if (n > 0) {
        (i == 0 ? *out : err).append(buf, static_cast<size_t>(n));
      } else if (n == 0 || errno != EINTR) {
        close(fds[i].fd);
        fds[i].fd = -1;
        --open_fds;
      }
    }
  }
  for (pollfd& fd : fds)
    if (fd.fd >= 0) close(fd.fd);
  int status = -1;
  while (pid > 0 && waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return pid > 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0 && err.empty();
}

// A file ffmpeg reported as written can still be cut short (a full disk
// while it wrote the index at the end): it counts as whole only when it is
// not empty and ffprobe reads every frame handed over, and sound.
bool check_output(RenderPipe& p) {
  struct stat st;
  if (stat(p.hidden.c_str(), &st) != 0 || st.st_size == 0)
    return fail(p, "ffmpeg ended well but wrote an empty file");
  const std::string ffprobe = render_find_program("ffprobe");
  if (ffprobe.empty())
    return fail(p, "ffprobe (which comes with ffmpeg) is not on the PATH, so the file cannot be checked");
  std::string streams;
  if (!probe(ffprobe, p.hidden, &streams))
    return fail(p, "ffmpeg ended well but the file it wrote is damaged");
  int64_t video = -1, audio = -1;
  size_t start = 0;
  while (start < streams.size()) {
    size_t end = streams.find('\n', start);
    if (end == std::string::npos) end = streams.size();
    const std::string line = streams.substr(start, end - start);
    start = end + 1;
    const size_t comma = line.find(',');
    if (comma == std::string::npos) continue;
    const int64_t count = std::atoll(line.c_str() + comma + 1);
    if (line.compare(0, comma, "video") == 0) video = count;
    if (line.compare(0, comma, "audio") == 0) audio = count;
  }
  if (video != p.frames || audio <= 0)
    return fail(p, "ffmpeg ended well but the file holds " + std::to_string(video < 0 ? 0 : video) +
                       " of the " + std::to_string(p.frames) + " frames sent" +
                       (audio <= 0 ? " and no sound" : ""));
  return true;
}

void close_pipes(RenderPipe& p) {
  if (p.video >= 0) close(p.video);
  if (p.audio >= 0) close(p.audio);
  p.video = p.audio = -1;
}

}  // namespace

bool render_pipe_start(RenderPipe& p, const std::string& program, const std::vector<std::string>& args) {
  // A pipe whose reader has gone must fail the write, not end this process.
  std::signal(SIGPIPE, SIG_IGN);
  int video[2], audio[2];
  if (pipe2(video, O_CLOEXEC) != 0) return fail(p, std::string("can't make a pipe: ") + std::strerror(errno));
  if (pipe2(audio, O_CLOEXEC) != 0) {
    close(video[0]);
    close(video[1]);
    return fail(p, std::string("can't make a pipe: ") + std::strerror(errno));
  }
  int log[2];
  if (pipe2(log, O_CLOEXEC) != 0) {
    for (int fd : {video[0], video[1], audio[0], audio[1]}) close(fd);
    return fail(p, std::string("can't make a pipe: ") + std::strerror(errno));
  }
  std::vector<char*> argv;
  argv.reserve(args.size() + 1);
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  std::fflush(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    // The read ends become 3 and 4 (moved out of the way first, in case
    // they are 3 or 4 already); every other descriptor of ours closes on exec.
    const int v = fcntl(video[0], F_DUPFD, 10);
    const int a = fcntl(audio[0], F_DUPFD, 10);
    if (v < 0 || a < 0 || dup2(v, VIDEO_FD) < 0 || dup2(a, AUDIO_FD) < 0) _exit(127);
    close(v);
    close(a);
    const int null_in = open("/dev/null", O_RDONLY);
    if (null_in >= 0) dup2(null_in, STDIN_FILENO);
    dup2(log[1], STDERR_FILENO);
    std::signal(SIGPIPE, SIG_DFL);
    execv(program.c_str(), argv.data());
    _exit(127);
  }
  close(video[0]);
  close(audio[0]);
  close(log[1]);
  if (pid < 0) {
    close(video[1]);
    close(audio[1]);
    close(log[0]);
    return fail(p, std::string("can't start ") + program + ": " + std::strerror(errno));
  }
  p.pid = pid;
  out_file_track_writer(pid);
  p.video = video[1];
  p.audio = audio[1];
  p.log = log[0];
  p.quiet_since_ms = now_ms();
  fcntl(p.log, F_SETFL, fcntl(p.log, F_GETFL) | O_NONBLOCK);
  fcntl(p.video, F_SETFL, fcntl(p.video, F_GETFL) | O_NONBLOCK);
  fcntl(p.audio, F_SETFL, fcntl(p.audio, F_GETFL) | O_NONBLOCK);
  return true;
}

bool render_pipe_video(RenderPipe& p, const uint8_t* bytes, size_t size) {
  if (!p.error.empty() || p.pid < 0) return false;
  p.picture.insert(p.picture.end(), bytes, bytes + size);
  ++p.frames;
  return pump(p, size, SOUND_BACKLOG);
}

bool render_pipe_audio(RenderPipe& p, const int16_t* samples, int frames) {
  if (!p.error.empty() || p.pid < 0) return false;
  const auto* bytes = reinterpret_cast<const uint8_t*>(samples);
  p.sound.insert(p.sound.end(), bytes, bytes + 4 * static_cast<size_t>(frames));
  return pump(p, p.picture.size() - p.picture_sent, SOUND_BACKLOG);
}

bool render_pipe_finish(RenderPipe& p) {
  if (p.pid < 0) return false;
  const bool sent = p.error.empty() && pump(p, 0, 0);
  close_pipes(p);
  if (!sent) {
    render_pipe_abort(p);
    return false;
  }
  int status = 0;
  if (!wait_for_end(p, stall_ms(), &status)) {
    kill_and_reap(p);
    return fail(p, "ffmpeg did not finish within " + std::to_string(stall_ms() / 1000) +
                       " seconds of the end of its input; it was ended");
  }
  if (status >= 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0) return check_output(p);
  if (status >= 0 && WIFEXITED(status) && WEXITSTATUS(status) == 127) return fail(p, "can't run ffmpeg");
  return fail(p, ended_text(status, "ffmpeg failed with status "));
}

void render_pipe_abort(RenderPipe& p) {
  close_pipes(p);
  kill_and_reap(p);
  if (p.log >= 0) {
    close(p.log);
    p.log = -1;
  }
}

std::vector<std::string> render_pipe_args(const std::string& output, const std::string& container,
                                          int view_width, int view_height, int width, int height, int fps) {
  const std::string view = std::to_string(view_width) + "x" + std::to_string(view_height);
  // The inputs are raw with their formats given, so there is nothing to
  // probe; and probing would wait for seconds of sound before taking a
  // second frame, which this side cannot give. The queues stay short: what
  // ffmpeg queues it holds in memory.
  const std::vector<std::string> raw = {"-probesize",         "32", "-analyzeduration", "0",
                                        "-thread_queue_size", "8"};
  std::vector<std::string> args = {"ffmpeg", "-nostdin", "-y", "-loglevel", "error", "-nostats"};
  args.insert(args.end(), raw.begin(), raw.end());
  // The frames go over at the view's size and ffmpeg enlarges them: a 1080p
  // frame is 6.2 MB of RGB but its view 0.9 MB, and at 4K 25 MB against the
  // same 0.9, so the pipe and the copies on both sides stay small.
  args.insert(args.end(), {"-f", "rawvideo", "-pixel_format", "rgb24", "-video_size", view, "-framerate",
                           std::to_string(fps), "-i", "pipe:3"});
  args.insert(args.end(), raw.begin(), raw.end());
  args.insert(args.end(), {"-f", "s16le", "-ar", std::to_string(KIT_MIX_RATE), "-ac", "2", "-i", "pipe:4",
                           "-map", "0:v:0", "-map", "1:a:0"});
  // Nearest-neighbour by a whole factor copies each view pixel into a block,
  // converted to BT.709 in the limited range that video sites read HD
  // pictures as. The colour is converted at the view's size before the
  // enlargement, so each block's colour comes from its own pixel only: a
  // grey picture has neutral chroma everywhere, which the encoder codes as
  // nearly nothing and which cannot smear across block edges.
  const RenderPlacement place = render_place(view_width, view_height, width, height);
  const int k = std::max(place.factor, 1);
  std::string filter = "scale=" + std::to_string(k * view_width) + ":" + std::to_string(k * view_height) +
                       ":flags=neighbor:out_color_matrix=bt709:out_range=tv";
  if (k * view_width != width || k * view_height != height) {
    // pad places a yuv420p picture on even columns and rows only; an odd
    // margin is padded at full colour resolution and subsampled after.
    const bool even = place.left % 2 == 0 && place.top % 2 == 0;
    filter += std::string(even ? ",format=yuv420p" : ",format=yuv444p") + ",pad=" + std::to_string(width) +
              ":" + std::to_string(height) + ":" + std::to_string(place.left) + ":" +
              std::to_string(place.top) + ":black";
  }
  filter += ",format=yuv420p";
  args.insert(args.end(), {"-vf", filter, "-colorspace", "bt709", "-color_primaries", "bt709", "-color_trc",
                           "bt709", "-color_range", "tv", "-pix_fmt", "yuv420p"});
  if (container == "webm") {
    // VP9's real-time mode at its fastest, every row of tiles in a thread of
    // its own: the good-quality mode took five times the processor time for
    // a file a fifth smaller at the same fidelity to the picture.
    args.insert(args.end(), {"-c:v", "libvpx-vp9", "-crf", "26", "-b:v", "0", "-row-mt", "1", "-deadline",
                             "realtime", "-cpu-used", "8", "-c:a", "libopus", "-b:a", "320k"});
  } else {
    // The picture is flat blocks with sharp edges and no grain: the
    // psychovisual tuning (which spends bits on texture and moves them out of
    // flat areas) and the deblocking filter (which softens the blocks' real
    // edges) only cost fidelity to it. Without them the fastest presets that
    // keep up with the show hold the picture as well as a slower one with them.
    args.insert(args.end(), {"-c:v", "libx264", "-profile:v", "high", "-preset", "veryfast", "-tune", "psnr",
                             "-crf", "19", "-x264-params", "no-deblock=1", "-c:a", "aac", "-b:a", "320k"});
    if (container == "mp4") args.insert(args.end(), {"-movflags", "+faststart"});
  }
  // The output keeps a temporary name until it is complete, so the container
  // cannot be guessed from its extension.
  args.insert(args.end(), {"-f", container, output});
  return args;
}

std::string render_find_program(const std::string& name) {
  const char* path = std::getenv("PATH");
  if (!path || name.empty()) return "";
  const std::string dirs = path;
  size_t start = 0;
  for (;;) {
    const size_t colon = dirs.find(':', start);
    const size_t length = (colon == std::string::npos ? dirs.size() : colon) - start;
    // An empty PATH entry means the current folder.
    std::string candidate = (length == 0 ? std::string(".") : dirs.substr(start, length)) + "/" + name;
    struct stat st;
    if (stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(candidate.c_str(), X_OK) == 0)
      return candidate;
    if (colon == std::string::npos) return "";
    start = colon + 1;
  }
}
