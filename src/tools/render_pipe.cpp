// The encoder's two pipes, written with poll so that neither stream can hold
// the other up whichever ffmpeg wants next.
#include "tools/render_pipe.h"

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

#include "tools/render_file.h"
#include "tools/render_scale.h"

namespace {

constexpr int VIDEO_FD = 3;  // pipe:3 in ffmpeg's arguments
constexpr int AUDIO_FD = 4;  // pipe:4
// Sound ffmpeg has not read yet is kept up to this much (about a minute and
// a half) before writing waits for it.
constexpr size_t SOUND_BACKLOG = 16u << 20;
constexpr int WAIT_MS = 1000;

bool fail(RenderPipe& p, const std::string& why) {
  if (p.error.empty()) p.error = why;
  return false;
}

// True while ffmpeg runs; otherwise the reason it stopped is the error.
bool still_running(RenderPipe& p) {
  int status = 0;
  const pid_t r = waitpid(p.pid, &status, WNOHANG);
  if (r == 0) return true;
  if (r == p.pid) {
    p.pid = -1;
    render_file_track_writer(0);
    if (WIFEXITED(status))
      return fail(p, "ffmpeg stopped early with status " + std::to_string(WEXITSTATUS(status)));
    return fail(p, "ffmpeg was ended by signal " + std::to_string(WTERMSIG(status)));
  }
  return fail(p, std::string("lost track of ffmpeg: ") + std::strerror(errno));
}

// One write to a pipe: the bytes it took, 0 when it takes none now, -1 on failure.
ssize_t put(RenderPipe& p, int fd, const uint8_t* bytes, size_t size) {
  const ssize_t n = write(fd, bytes, size);
  if (n >= 0) return n;
  if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) return 0;
  if (errno == EPIPE) {
    if (still_running(p)) fail(p, "ffmpeg stopped reading its input");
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
    pollfd fds[2];
    nfds_t n = 0;
    if (picture_left > 0) fds[n++] = {p.video, POLLOUT, 0};
    if (sound_left > 0) fds[n++] = {p.audio, POLLOUT, 0};
    const int r = poll(fds, n, WAIT_MS);
    if (r < 0 && errno != EINTR)
      return fail(p, std::string("can't wait for ffmpeg: ") + std::strerror(errno));
    if (r == 0 && !still_running(p)) return false;
  }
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
  std::vector<char*> argv;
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
    std::signal(SIGPIPE, SIG_DFL);
    execv(program.c_str(), argv.data());
    _exit(127);
  }
  close(video[0]);
  close(audio[0]);
  if (pid < 0) {
    close(video[1]);
    close(audio[1]);
    return fail(p, std::string("can't start ") + program + ": " + std::strerror(errno));
  }
  p.pid = pid;
  render_file_track_writer(pid);
  p.video = video[1];
  p.audio = audio[1];
  fcntl(p.video, F_SETFL, fcntl(p.video, F_GETFL) | O_NONBLOCK);
  fcntl(p.audio, F_SETFL, fcntl(p.audio, F_GETFL) | O_NONBLOCK);
  return true;
}

bool render_pipe_video(RenderPipe& p, const uint8_t* bytes, size_t size) {
  if (!p.error.empty() || p.pid < 0) return false;
  p.picture.insert(p.picture.end(), bytes, bytes + size);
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
  while (waitpid(p.pid, &status, 0) < 0) {
    if (errno != EINTR) {
      p.pid = -1;
      return fail(p, std::string("lost track of ffmpeg: ") + std::strerror(errno));
    }
  }
  p.pid = -1;
  render_file_track_writer(0);
  if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return true;
  if (WIFEXITED(status) && WEXITSTATUS(status) == 127) return fail(p, "can't run ffmpeg");
  if (WIFEXITED(status)) return fail(p, "ffmpeg failed with status " + std::to_string(WEXITSTATUS(status)));
  return fail(p, "ffmpeg was ended by signal " + std::to_string(WTERMSIG(status)));
}

void render_pipe_abort(RenderPipe& p) {
  close_pipes(p);
  if (p.pid < 0) return;
  kill(p.pid, SIGKILL);
  int status = 0;
  while (waitpid(p.pid, &status, 0) < 0 && errno == EINTR) {
  }
  p.pid = -1;
  render_file_track_writer(0);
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
  args.insert(args.end(),
              {"-f", "s16le", "-ar", "44100", "-ac", "2", "-i", "pipe:4", "-map", "0:v:0", "-map", "1:a:0"});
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
    const std::string candidate = (length == 0 ? std::string(".") : dirs.substr(start, length)) + "/" + name;
    struct stat st;
    if (stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(candidate.c_str(), X_OK) == 0)
      return candidate;
    if (colon == std::string::npos) return "";
    start = colon + 1;
  }
}
