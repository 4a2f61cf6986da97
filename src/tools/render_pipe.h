// ffmpeg fed through two pipes, the picture on its descriptor 3 and the
// sound on 4, so that the disk holds nothing but the file it writes.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The full name of an executable called name in a folder of PATH; empty when
// there is none.
std::string render_find_program(const std::string& name);

struct RenderPipe {
  pid_t pid = -1;
  int video = -1;  // our ends, non-blocking
  int audio = -1;
  // What ffmpeg has not taken yet, and how much of each is written.
  std::vector<uint8_t> picture;
  size_t picture_sent = 0;
  std::vector<uint8_t> sound;
  size_t sound_sent = 0;
  std::string error;  // the first failure; empty while all is well
  // ffmpeg's error output, read through a pipe so that its lines can name
  // the file the user asked for (shown) instead of the hidden temporary one.
  int log = -1;
  std::string log_line;
  std::string hidden;
  std::string shown;
  int64_t frames = 0;          // frames handed over
  int64_t quiet_since_ms = 0;  // when ffmpeg last took a byte
};

// Starts program with args (args[0] the name it sees) reading raw frames
// from pipe:3 and raw sound from pipe:4, standard input from /dev/null.
bool render_pipe_start(RenderPipe& p, const std::string& program, const std::vector<std::string>& args);

// Hands one frame over. It is kept until ffmpeg takes it, and the call
// returns once every frame before it is taken: ffmpeg reads the sound of a
// frame (which comes after it) before it has all of its picture, so writing
// must not wait for a frame to go before its sound can follow.
bool render_pipe_video(RenderPipe& p, const uint8_t* bytes, size_t size);
// Queues sound and writes what ffmpeg takes without waiting.
bool render_pipe_audio(RenderPipe& p, const int16_t* samples, int frames);

// Writes what is left, closes both pipes and waits for ffmpeg (bounded):
// true when it exited with status 0 and the file it wrote (hidden) probes
// whole, with every frame handed over.
bool render_pipe_finish(RenderPipe& p);
// Stops ffmpeg (if it runs) and waits for it.
void render_pipe_abort(RenderPipe& p);

// The arguments for ffmpeg reading view_width x view_height RGB frames and
// writing width x height ones in a container ("mp4", "webm", "matroska") to
// output: the view enlarged by the largest whole factor that fits, pixel for
// block, and centred on black as render_scale places it; H.264 High in
// yuv420p with AAC at 320 kb/s, or VP9 with Opus for WebM, BT.709 colours.
std::vector<std::string> render_pipe_args(const std::string& output, const std::string& container,
                                          int view_width, int view_height, int width, int height, int fps);
