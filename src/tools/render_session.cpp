// The render's frame and audio hooks: skipping to the first position asked
// for, scaling each written frame to the size asked for, pairing it with its
// display period of sound, stopping after the last frame, and finishing or
// discarding every output at the end.
#include "tools/render_session.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <vector>

#include "assets/encode.h"
#include "display/digest.h"
#include "platform/base/files.h"
#include "platform/host/console.h"
#include "platform/host/host.h"
#include "show/entry.h"
#include "show/music.h"
#include "tools/render_avi.h"
#include "tools/render_pipe.h"
#include "tools/render_png.h"
#include "tools/render_progress.h"
#include "tools/render_scale.h"
#include "tools/render_wav.h"

namespace {

// Motion-JPEG quality of an AVI, which is watched as it is.
constexpr int JPEG_QUALITY_AVI = 90;

struct Session {
  RenderOptions opt;
  RenderContainer container = RENDER_NONE;
  bool want_avi = false;
  bool want_pipe = false;  // ffmpeg writes the output
  bool want_png = false;
  bool want_wav = false;
  bool want_digests = false;
  RenderAvi avi;
  OutFile piped;  // the name ffmpeg writes under until it is done
  RenderPipe pipe;
  std::string ffmpeg;
  RenderWav wav;
  RenderPngs pngs;
  OutFile digests;
  RenderScaler scaler;  // out_width 0: frames go out at the view's size
  std::string scale_error;
  int pipe_width = 0;  // the frame size ffmpeg was started with
  int pipe_height = 0;
  RenderProgress progress;

  int64_t shown = 0;       // frames the show presented
  int64_t written = 0;     // frames written
  bool recording = false;  // the skip target has been reached
  bool audio_due = false;  // the next display period's sound belongs to a written frame
  bool done = false;       // the last frame is written, or writing failed
  bool failed = false;
  SongPosition last{0, 0};
};

void report(const std::string& message) { std::fprintf(stderr, "kvtool render: %s\n", message.c_str()); }

// Stops the show: it reads Escape at its next frame, presents that frame and
// ends; the hooks ignore that frame and its sound.
void stop_show(Session& s) {
  if (s.done) return;
  s.done = true;
  console_push_key(KEY_ESCAPE);
}

// ffmpeg starts with the first frame written, whose size it is told; a
// picture that changes size later cannot go to it. It takes the view as it
// is and enlarges it itself.
bool frame_to_ffmpeg(Session& s, const uint8_t* rgb, int width, int height) {
  if (s.pipe.pid < 0 && s.pipe.error.empty()) {
    static const char* const FORMATS[] = {"", "", "mp4", "webm", "matroska"};
    s.pipe_width = width;
    s.pipe_height = height;
    const bool scaled = s.scaler.out_width > 0;
    const std::string target = s.piped.temp.empty() ? s.piped.path : s.piped.temp;
    s.pipe.hidden = target;
    s.pipe.shown = s.opt.out;
    if (!render_pipe_start(
            s.pipe, s.ffmpeg,
            render_pipe_args(target, FORMATS[s.container], width, height, scaled ? s.scaler.out_width : width,
                             scaled ? s.scaler.out_height : height, s.opt.fps)))
      return false;
  }
  if (width != s.pipe_width || height != s.pipe_height) {
    s.pipe.error = "the picture changed size in the middle of the render";
    return false;
  }
  return render_pipe_video(s.pipe, rgb,
                           size_t{static_cast<uint32_t>(width)} * static_cast<uint32_t>(height) * 3);
}

void write_frame(Session& s, const uint8_t* rgb, int width, int height) {
  bool ok = true;
  // The digest is of the monitor's view, whatever size the frames are written at.
  if (s.want_digests) {
    const uint64_t digest = frame_digest(rgb, static_cast<size_t>(width) * static_cast<size_t>(height) * 3);
    const std::string line = frame_digest_line(s.shown - 1, s.last.order, s.last.row, digest) + "\n";
    ok = out_file_write(s.digests, line.data(), line.size());
  }
  // The AVI and the PNGs take the enlarged frame made here; ffmpeg takes the view.
  const uint8_t* frame = rgb;
  int frame_width = width, frame_height = height;
  if (ok && s.scaler.out_width > 0) {
    if (render_scale_factor(width, height, s.scaler.out_width, s.scaler.out_height) < 1) {
      ok = false;
      s.scale_error = "the picture (" + std::to_string(width) + "x" + std::to_string(height) +
                      ") is larger than " + std::to_string(s.scaler.out_width) + "x" +
                      std::to_string(s.scaler.out_height);
    } else if (s.want_avi || s.want_png) {
      render_scale(s.scaler, rgb, width, height);
      frame = s.scaler.frame.data();
      frame_width = s.scaler.out_width;
      frame_height = s.scaler.out_height;
    }
  }
  if (ok && s.want_avi)
    ok = render_avi_video(s.avi, jpeg_encode_rgb(frame_width, frame_height, frame, JPEG_QUALITY_AVI),
                          frame_width, frame_height);
  if (ok && s.want_pipe) ok = frame_to_ffmpeg(s, rgb, width, height);
  if (ok && s.want_png) ok = render_png_frame(s.pngs, frame, frame_width, frame_height);
  if (!ok) {
    s.failed = true;
    stop_show(s);
    return;
  }
  ++s.written;
  s.audio_due = true;
  if (s.opt.frames > 0 && s.written >= s.opt.frames) stop_show(s);
}

void on_frame(void* ctx, const uint8_t* rgb, int width, int height) {
  Session& s = *static_cast<Session*>(ctx);
  // The console has set its own signal handlers by now (it restores the
  // terminal); chain ours in front so that Ctrl-C also removes our files.
  if (s.shown++ == 0) out_file_guard_signals();
  // The position this frame was drawn for.
  s.last = music_position();
  if (!s.recording && !s.done)
    s.recording =
        !s.opt.skip || render_position_reached(s.last.order, s.last.row, s.opt.skip_order, s.opt.skip_row);
  if (s.recording && !s.done) write_frame(s, rgb, width, height);
  render_progress_frame(s.progress, s.shown, s.written, s.last.order, s.last.row, s.recording);
}

void on_audio(void* ctx, const int16_t* samples, int frames) {
  Session& s = *static_cast<Session*>(ctx);
  if (!s.audio_due) return;
  s.audio_due = false;
  bool ok = true;
  if (s.want_avi) ok = render_avi_audio(s.avi, samples, frames);
  if (ok && s.want_pipe) ok = render_pipe_audio(s.pipe, samples, frames);
  if (ok && s.want_wav) ok = render_wav_audio(s.wav, samples, frames);
  if (!ok) {
    s.failed = true;
    stop_show(s);
  }
  // The show prints its closing text next; give it a line of its own.
  if (s.done || (music_position().order & 0xFF) >= SHOW_END_POSITION) render_progress_break(s.progress);
}

void discard_all(Session& s) {
  render_pipe_abort(s.pipe);
  out_file_discard(s.piped);
  out_file_discard(s.avi.out);
  out_file_discard(s.wav.out);
  out_file_discard(s.digests);
  render_png_discard(s.pngs);
}

// Every error the outputs collected, one line each.
void report_errors(const Session& s) {
  bool any = false;
  if (!s.pipe.error.empty()) {
    report("can't write " + s.opt.out + ": " + s.pipe.error);
    any = true;
  }
  for (const std::string* e :
       {&s.scale_error, &s.avi.out.error, &s.piped.error, &s.wav.out.error, &s.pngs.error, &s.digests.error})
    if (!e->empty()) {
      report(*e);
      any = true;
    }
  if (!any) report("writing failed");
}

bool open_outputs(Session& s) {
  if (s.want_avi && !render_avi_open(s.avi, s.opt.out, s.opt.fps)) return false;
  if (s.want_pipe && !out_file_reserve(s.piped, s.opt.out)) return false;
  if (s.want_wav && !render_wav_open(s.wav, s.opt.wav)) return false;
  if (s.want_png && !render_png_open(s.pngs, s.opt.png_dir)) return false;
  if (s.want_digests && !out_file_open(s.digests, s.opt.digests)) return false;
  return true;
}

}  // namespace

RenderContainer render_container_of(const std::string& path) {
  const size_t dot = path.rfind('.');
  const size_t slash = path.rfind('/');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return RENDER_NONE;
  std::string ext = path.substr(dot + 1);
  for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (ext == "avi") return RENDER_AVI;
  if (ext == "mp4") return RENDER_MP4;
  if (ext == "webm") return RENDER_WEBM;
  if (ext == "mkv") return RENDER_MKV;
  return RENDER_NONE;
}

bool render_through_ffmpeg(RenderContainer container) {
  return container == RENDER_MP4 || container == RENDER_WEBM || container == RENDER_MKV;
}

bool render_position_reached(int32_t order, int32_t row, int32_t to_order, int32_t to_row) {
  return song_position_reached({order, row}, {to_order, to_row});
}

int render_run(const RenderOptions& options) {
  // One render a process: the hooks reach it through the host configuration.
  static Session s;
  s = Session{};
  s.opt = options;
  s.container = options.out.empty() ? RENDER_NONE : render_container_of(options.out);
  s.want_avi = s.container == RENDER_AVI;
  s.want_pipe = render_through_ffmpeg(s.container);
  s.want_wav = !options.wav.empty();
  s.want_png = !options.png_dir.empty();
  s.want_digests = !options.digests.empty();
  s.scaler.out_width = options.width;
  s.scaler.out_height = options.height;

  // Before anything is rendered: a missing encoder is known at once.
  if (s.want_pipe) {
    s.ffmpeg = render_find_program("ffmpeg");
    if (s.ffmpeg.empty()) {
      report("writing " + options.out +
             " needs ffmpeg, which is not on the PATH; install it "
             "(Debian: apt-get install ffmpeg) or write an .avi");
      return 1;
    }
  }
  if (!open_outputs(s)) {
    report_errors(s);
    discard_all(s);
    return 1;
  }

  render_progress_start(s.progress, options.frames);
  HostConfig config = host_headless(options.fps);
  config.on_frame = on_frame;
  config.on_audio = on_audio;
  config.ctx = &s;
  korvane_run(config);
  render_progress_end(s.progress, s.shown, s.written, s.last.order, s.last.row);

  if (s.failed) {
    report_errors(s);
    discard_all(s);
    return 1;
  }
  if (s.written == 0) {
    char position[32];
    std::snprintf(position, sizeof position, "%d:%d", options.skip_order, options.skip_row);
    report(options.skip
               ? std::string("the show ended before the song reached ") + position + "; nothing was written"
               : std::string("the show ended before its first frame; nothing was written"));
    discard_all(s);
    return 1;
  }
  if ((s.want_avi && !render_avi_finish(s.avi)) || (s.want_pipe && !render_pipe_finish(s.pipe)) ||
      (s.want_wav && !render_wav_finish(s.wav))) {
    report_errors(s);
    discard_all(s);
    return 1;
  }
  if ((s.want_avi && !out_file_commit(s.avi.out)) || (s.want_pipe && !out_file_commit(s.piped))) {
    report_errors(s);
    discard_all(s);
    return 1;
  }
  if (s.want_wav && !out_file_commit(s.wav.out)) {
    report_errors(s);
    discard_all(s);
    return 1;
  }
  if (s.want_digests && !out_file_commit(s.digests)) {
    report_errors(s);
    discard_all(s);
    return 1;
  }
  render_png_finish(s.pngs);
  return 0;
}
