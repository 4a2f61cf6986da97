// The kit's audio outputs in the browser: the page's WebAudio sink, or the
// silent device paced by the page's clock. With one thread there is no
// audio thread to pull: audio_web_pump mixes ahead of what the sink has
// played, and the sink's count of played frames is the clock. The sink holds
// seconds of sound, so that a page thread held up by other work (a busy tab,
// a slow machine) finds it still playing when it comes back.
#include <emscripten/emscripten.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "platform/kit/audio_output.h"
#include "platform/kit/kit.h"
#include "platform/web/page.h"

namespace {

// How far the mix runs ahead of the listener, in milliseconds: the longest
// the page's thread may be away without a gap in the sound. A pause holds
// what is queued and a seek or a stop drops it at once, so the depth costs
// no latency there; the heard position comes from the sink's clock, not from
// what was mixed.
constexpr int64_t SINK_LEAD_MS = 2000;
// The lead below which a pump mixes all that is missing at once: as much as
// the old shallow queue held, the sound of a few missed animation frames.
constexpr int64_t SINK_URGENT_FRAMES = 8192;
// Beyond that, a pump mixes at most this much more: the deep queue fills
// over a fraction of a second of pumps instead of in one long pause before
// the first frame.
constexpr int64_t SINK_TOP_UP_FRAMES = 2048;
// The largest piece mixed and handed to the sink at once.
constexpr int32_t SINK_PIECE_FRAMES = 1024;

enum class Output { NONE, SINK, SILENT };

struct WebAudio {
  Output running = Output::NONE;
  bool sink_open = false;
  bool held = false;  // paused with the queue kept
  AudioRenderFn render = nullptr;
  int32_t rate = 0;
  int32_t chunk = 0;        // the silent device's piece
  int64_t mixed = 0;        // frames handed out since the start
  double silent_start = 0;  // the page clock when the silent device started
  std::vector<int16_t> buffer;
};

WebAudio out;

void pump_sink() {
  const auto heard = static_cast<int64_t>(kv_page_audio_heard());
  const int64_t lead = SINK_LEAD_MS * out.rate / 1000;
  // A play landed where the seek pass is still recording is mixed only as
  // far as the tape holds: silence mixed ahead would be heard as a hole,
  // while a sink that runs dry holds the clock until the pass catches up.
  const int64_t ready = kit_frames_ready();
  const int64_t target =
      std::min({heard + lead, std::max(out.mixed, heard + SINK_URGENT_FRAMES) + SINK_TOP_UP_FRAMES,
                ready >= INT64_MAX - out.mixed ? INT64_MAX : out.mixed + ready});
  // Nothing to mix still publishes the position of what is heard now and
  // fires the display periods that have passed.
  if (out.mixed >= target) {
    out.render(out.buffer.data(), 0, static_cast<int32_t>(out.mixed - heard));
    return;
  }
  while (out.mixed < target) {
    const auto n = static_cast<int32_t>(std::min<int64_t>(target - out.mixed, SINK_PIECE_FRAMES));
    out.buffer.resize(2 * static_cast<size_t>(n));
    out.render(out.buffer.data(), n, static_cast<int32_t>(out.mixed + n - heard));
    kv_page_audio_push(out.buffer.data(), n);
    out.mixed += n;
  }
}

void pump_silent() {
  const double elapsed_ms = kv_page_now_ms() - out.silent_start;
  const auto due = static_cast<int64_t>(elapsed_ms * out.rate / 1000.0);
  out.buffer.resize(2 * static_cast<size_t>(out.chunk));
  while (out.mixed + out.chunk <= due) {
    out.render(out.buffer.data(), out.chunk, out.chunk);
    out.mixed += out.chunk;
  }
}

}  // namespace

void audio_web_pump() {
  if (out.running == Output::SINK) pump_sink();
  if (out.running == Output::SILENT) pump_silent();
}

// The page calls this between frames (its timer, the sink asking for more).
extern "C" EMSCRIPTEN_KEEPALIVE void kv_web_audio_pump() { audio_web_pump(); }

bool audio_device_open(int32_t rate, AudioRenderFn render, std::string* why) {
  if (out.sink_open) return true;
  if (!kv_page_audio_open(rate)) {
    if (why) *why = "the page has no WebAudio output";
    return false;
  }
  out.sink_open = true;
  out.render = render;
  out.rate = rate;
  return true;
}

// A resume after a plain pause carries on from what the sink holds; after a
// drop (or the first time) the sink starts again from an empty queue.
void audio_device_resume() {
  if (!out.sink_open) return;
  if (out.held) {
    kv_page_audio_hold(0);
  } else {
    out.mixed = 0;
    kv_page_audio_resume();
  }
  out.held = false;
  out.running = Output::SINK;
  pump_sink();
}

// The sink stops playing and keeps its queue, up to 2 s of sound mixed ahead:
// the kit resumes its mixing where it left off, after what is queued.
void audio_device_pause() {
  if (out.running != Output::SINK) return;
  out.running = Output::NONE;
  out.held = true;
  kv_page_audio_hold(1);
}

void audio_device_drop() {
  if (!out.held) return;
  out.held = false;
  kv_page_audio_pause();
}

void audio_device_close() {
  if (!out.sink_open) return;
  audio_device_pause();
  audio_device_drop();
  kv_page_audio_close();
  out.sink_open = false;
  out.render = nullptr;
}

void audio_silent_start(int32_t rate, int32_t chunk, AudioRenderFn render) {
  if (out.running == Output::SILENT) return;
  out.render = render;
  out.rate = rate;
  out.chunk = chunk;
  out.mixed = 0;
  out.silent_start = kv_page_now_ms();
  out.running = Output::SILENT;
}

void audio_silent_stop() {
  if (out.running == Output::SILENT) out.running = Output::NONE;
}

// The page's one thread cannot sleep without stopping the page; nothing in
// the browser build waits on the kit.
void audio_sleep_ms(int32_t) {}
