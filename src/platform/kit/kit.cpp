// The sound kit's state and calls: device choice, module life cycle, the
// audio-thread mixer that stamps positions and fires the display callback.
#include "platform/kit/kit.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "platform/base/files.h"
#include "platform/base/process_exit.h"
#include "platform/kit/audio_output.h"
#include "platform/kit/kit_player.h"
#include "platform/kit/kit_stamps.h"
#include "platform/kit/kit_timing.h"
#include "platform/pc/card.h"

struct KitModule {
  KitPlayer* player = nullptr;
  bool played = false;  // has been played before: rewind before the next play
  // The file, kept so that a restart plays from a fresh load; and what it is,
  // noted at load, before any thread renders it.
  std::vector<uint8_t> bytes;
  KitModuleInfo info{};
  std::vector<int32_t> order_rows;
};

namespace {

struct KitState {
  KitSettings settings;
  KitDevice device = KIT_DEVICE_NONE;
  bool initialised = false;
  std::vector<KitModule*> modules;  // everything loaded and not yet freed
  KitModule* playing = nullptr;
  KitPlayHandle handle = 0;       // the handle of the current or last play
  KitPlayHandle last_handle = 0;  // handles count up from 1
  bool paused = false;            // the play is held (the main flow's own flag)

  // Touched only by whichever thread renders while a module plays (the audio
  // thread in real time, the caller in virtual time); set up before the
  // device starts and read again after it stops.
  KitStampRing stamps;
  int64_t rendered = 0;
  int64_t fired = 0;  // display periods whose callback has run
  std::vector<int16_t> virtual_buffer;
  KitChunkObserver observer = nullptr;
  void* observer_ctx = nullptr;
};

// The recording ahead (see kit_tape_begin). The main flow writes the sound
// and stamps past the published counts and then publishes them; the thread
// that renders reads only below the counts, so neither waits.
struct KitTape {
  KitPlayer* recorder = nullptr;  // the main flow's until finished, then the render thread's
  std::unique_ptr<int16_t[]> pcm;
  int64_t capacity = 0;  // frames
  std::unique_ptr<KitStamp[]> stamps;
  int64_t stamp_capacity = 0;
  int64_t periods = 0;  // main flow only
  std::atomic<int64_t> frames{0};
  std::atomic<int64_t> stamp_count{0};
  std::atomic<bool> finished{false};
  KitStamp start{0, 0, 0};
  bool handed_over = false;  // render thread: the recorder now plays the module
};

KitState kit;
KitHost host;
KitTape tape;
// Render thread: the play takes its sound from the tape (set while the device is stopped).
bool play_on_tape = false;
std::atomic<void (*)()> display_callback{nullptr};
std::atomic<int32_t> period_ticks{KIT_TIMER_HZ / CARD_FALLBACK_HZ};
// What the main flow reads: the heard position as (order << 32 | row), and
// the frame counters.
std::atomic<uint64_t> published_position{0};
std::atomic<int64_t> frames_mixed{0};
std::atomic<int64_t> frames_heard{0};
std::atomic<int64_t> periods_fired{0};
std::atomic<int32_t> output_queued{0};  // what the device held ahead of the listener at its last pull

void publish_position(int32_t order, int32_t row) {
  const uint64_t packed = (uint64_t{static_cast<uint32_t>(order)} << 32) | static_cast<uint32_t>(row);
  published_position.store(packed, std::memory_order_release);
}

// The stamp of the tape's chunk that holds frame `end` - 1 (the start
// position for 0), as the recording noted it.
KitStamp tape_stamp_at(int64_t end) {
  const int64_t count = tape.stamp_count.load(std::memory_order_acquire);
  if (end <= 0 || count == 0) return tape.start;
  int64_t lo = 0, hi = count - 1;
  while (lo < hi) {
    const int64_t mid = lo + (hi - lo) / 2;
    if (tape.stamps[mid].end_frame >= end)
      hi = mid;
    else
      lo = mid + 1;
  }
  return tape.stamps[lo];
}

// n frames of the play from kit.rendered on: from the tape while it holds
// them; past its end the finished recording's own module instance goes on
// from exactly there (once), and otherwise silence keeps the time.
void render_from_tape(int16_t* out, int32_t n) {
  const int64_t have = tape.frames.load(std::memory_order_acquire) - kit.rendered;
  const int32_t m = have <= 0 ? 0 : have >= n ? n : static_cast<int32_t>(have);
  if (m > 0) std::memcpy(out, tape.pcm.get() + 2 * kit.rendered, 4 * static_cast<size_t>(m));
  if (m == n) return;
  if (have >= 0 && !tape.handed_over && tape.finished.load(std::memory_order_acquire)) {
    // The play's own instance stays with the tape, to be freed by the main flow.
    std::swap(kit.playing->player, tape.recorder);
    tape.handed_over = true;
    play_on_tape = false;
    kit_player_render(kit.playing->player, kit.settings.mix_rate, n - m, out + 2 * m);
    return;
  }
  std::memset(out + 2 * m, 0, 4 * static_cast<size_t>(n - m));
}

// Mixes `frames` frames in chunks, stamping each, and publishes the position
// of the last frame heard (`queued` frames are still ahead of the listener).
void mix(int16_t* out, int32_t frames, int32_t queued) {
  const int32_t rate = kit.settings.mix_rate;
  for (int32_t done = 0; done < frames;) {
    const int32_t n = frames - done < KIT_CHUNK_FRAMES ? frames - done : KIT_CHUNK_FRAMES;
    const bool taped = play_on_tape;
    if (taped)
      render_from_tape(out + 2 * done, n);
    else
      kit_player_render(kit.playing->player, rate, n, out + 2 * done);
    const int64_t first = kit.rendered;
    kit.rendered += n;
    KitPlayStatus pos;
    if (taped && play_on_tape) {
      const KitStamp s = tape_stamp_at(kit.rendered);
      pos = KitPlayStatus{s.order, s.row};
    } else {
      pos = kit_player_position(kit.playing->player);
    }
    kit_stamps_push(kit.stamps, KitStamp{kit.rendered, pos.order, pos.row});
    if (kit.observer) kit.observer(kit.observer_ctx, first, n, pos.order, pos.row);
    done += n;
  }
  const int64_t heard = kit.rendered > queued ? kit.rendered - queued : 0;
  const KitStamp now = kit_stamps_at(kit.stamps, heard);
  publish_position(now.order, now.row);
  frames_mixed.store(kit.rendered, std::memory_order_release);
  frames_heard.store(heard, std::memory_order_release);
}

// The real-time device's pull: mix, then one display callback for every
// display period of audio that has now been heard. Counting in frames of the
// sample clock keeps the callback locked to the music.
void pull(int16_t* out, int32_t frames, int32_t queued) {
  output_queued.store(queued, std::memory_order_relaxed);
  mix(out, frames, queued);
  void (*display)() = display_callback.load(std::memory_order_acquire);
  const int64_t due = kit_periods_elapsed(frames_heard.load(std::memory_order_relaxed), kit.settings.mix_rate,
                                          period_ticks.load(std::memory_order_relaxed));
  while (kit.fired < due) {
    ++kit.fired;
    periods_fired.store(kit.fired, std::memory_order_release);
    if (display) display();
  }
}

// One display period on the calling thread: mixes what of it is not mixed
// yet (all of it, in virtual time), hands that to the host when asked, and
// calls the callback once.
void advance_period(bool to_host) {
  const int32_t rate = kit.settings.mix_rate;
  const int64_t end = kit_period_end_frame(kit.fired + 1, rate, period_ticks.load(std::memory_order_relaxed));
  const auto frames = static_cast<int32_t>(end > kit.rendered ? end - kit.rendered : 0);
  if (frames > 0) {
    kit.virtual_buffer.resize(2 * static_cast<size_t>(frames));
    mix(kit.virtual_buffer.data(), frames, 0);
    if (to_host && host.on_audio) host.on_audio(host.ctx, kit.virtual_buffer.data(), frames);
  } else {
    // Everything was mixed already (a real-time device ran ahead of the
    // listener): what was mixed now counts as heard.
    const KitStamp now = kit_stamps_at(kit.stamps, kit.rendered);
    publish_position(now.order, now.row);
    frames_heard.store(kit.rendered, std::memory_order_release);
  }
  ++kit.fired;
  periods_fired.store(kit.fired, std::memory_order_release);
  if (void (*display)() = display_callback.load(std::memory_order_acquire)) display();
}

void need_init() {
  if (!kit.initialised) kit_error("the sound kit is not initialised");
}

void stop_device() {
  if (kit.device == KIT_DEVICE_AUDIO) audio_device_pause();
  if (kit.device == KIT_DEVICE_SILENT) audio_silent_stop();
}

// The play moves elsewhere while the device is stopped: what it held of the
// old place must not be heard.
void drop_device() {
  if (kit.device == KIT_DEVICE_AUDIO) audio_device_drop();
}

void start_device() {
  if (kit.device == KIT_DEVICE_AUDIO) audio_device_resume();
  if (kit.device == KIT_DEVICE_SILENT) audio_silent_start(kit.settings.mix_rate, KIT_CHUNK_FRAMES, pull);
}

void need_play(KitPlayHandle handle) {
  if (handle == 0 || handle != kit.handle || !kit.playing) kit_error("invalid play handle");
}

// The counters and stamps of a play that starts now at the player's position.
void start_counting(KitPlayer* player) {
  kit.rendered = 0;
  kit.fired = 0;
  const KitPlayStatus start = kit_player_position(player);
  kit_stamps_reset(kit.stamps, start.order, start.row);
  publish_position(start.order, start.row);
  frames_mixed.store(0);
  frames_heard.store(0);
  periods_fired.store(0);
}

}  // namespace

// The module file a failing load was about, named after the error's line.
static const char* failing_file = nullptr;

[[noreturn]] void kit_error(const char* message) {
  kit_close();
  std::fflush(stdout);
  std::fprintf(stderr, "MIDAS Error: %s\n", message);
  if (failing_file) data_error_place(failing_file);
  std::fflush(stderr);
  process_exit(255);
}

void kit_set_host(const KitHost& h) { host = h; }

double kit_display_hz_reported() { return host.display_hz ? host.display_hz() : 0; }

void kit_set_defaults() { kit.settings = KitSettings{}; }

const KitSettings& kit_settings() { return kit.settings; }

KitDevice kit_detect_device() {
  if (kit.device != KIT_DEVICE_NONE) return kit.device;
  std::string why;
  if (host.virtual_time)
    kit.device = KIT_DEVICE_VIRTUAL;
  else if (audio_device_open(kit.settings.mix_rate, pull, &why))
    kit.device = KIT_DEVICE_AUDIO;
  else {
    // The one word on the matter: the show goes on, at the same pace.
    std::fprintf(stderr, "no sound device (%s): playing without sound\n", why.c_str());
    kit.device = KIT_DEVICE_SILENT;
  }
  return kit.device;
}

int32_t kit_get_display_sync() { return kit_sync_ticks_for(host.display_hz ? host.display_hz() : 0); }

void kit_init() {
  if (kit.initialised) return;
  kit_detect_device();
  period_ticks.store(kit_get_display_sync(), std::memory_order_relaxed);
  kit.initialised = true;
}

KitModule* kit_load_module(const char* path) {
  need_init();
  std::string name = path ? path : "";
  std::vector<uint8_t> bytes;
  std::string why;
  failing_file = name.c_str();
  try {
    if (!in_file_read(name, KIT_MAX_MODULE_BYTES, &bytes, &why))
      kit_error((name + ": unable to open file (" + why + ")").c_str());
  } catch (const std::bad_alloc&) {
    kit_error((name + ": out of memory").c_str());
  }
  KitPlayer* player = kit_player_load(bytes.data(), bytes.size(), &why);
  if (!player) kit_error((name + ": not a module that can be played (" + why + ")").c_str());
  failing_file = nullptr;
  auto* module = new KitModule;
  module->player = player;
  module->info = kit_player_info(player);
  module->order_rows = kit_player_order_rows(player);
  module->bytes = std::move(bytes);
  kit.modules.push_back(module);
  return module;
}

KitModuleInfo kit_module_info(const KitModule* module) {
  if (!module) kit_error("no module");
  return module->info;
}

void kit_set_timer_callback(int32_t sync_ticks, void (*display)()) {
  need_init();
  if (sync_ticks <= 0) kit_error("invalid timer period");
  period_ticks.store(sync_ticks, std::memory_order_relaxed);
  display_callback.store(display, std::memory_order_release);
}

KitPlayHandle kit_play_module(KitModule* module) {
  need_init();
  if (!module) kit_error("no module to play");
  if (kit.playing) kit_error("a module is already playing");
  if (module->played) kit_player_rewind(module->player);
  module->played = true;
  kit.playing = module;
  kit.paused = false;
  start_counting(module->player);
  kit.handle = ++kit.last_handle;
  start_device();
  return kit.handle;
}

KitPlayStatus kit_get_play_status(KitPlayHandle handle) {
  if (handle == 0 || handle != kit.handle) kit_error("invalid play handle");
  const uint64_t packed = published_position.load(std::memory_order_acquire);
  return KitPlayStatus{static_cast<int32_t>(packed >> 32), static_cast<int32_t>(packed & 0xFFFFFFFFu)};
}

void kit_stop_module(KitPlayHandle handle) {
  need_play(handle);
  if (!kit.paused) stop_device();
  drop_device();
  kit.playing = nullptr;
  kit.paused = false;
}

KitPlayHandle kit_current_play() { return kit.playing ? kit.handle : 0; }

void kit_pause(KitPlayHandle handle, bool paused) {
  need_play(handle);
  if (paused == kit.paused) return;
  kit.paused = paused;
  // Stopping the device waits for a pull in progress, so from here until it
  // starts again the render state belongs to this thread.
  if (paused)
    stop_device();
  else
    start_device();
}

bool kit_paused(KitPlayHandle handle) {
  need_play(handle);
  return kit.paused;
}

void kit_restart(KitPlayHandle handle, int32_t order, int32_t row) {
  need_play(handle);
  KitModule* module = kit.playing;
  std::string why;
  KitPlayer* fresh = kit_player_load(module->bytes.data(), module->bytes.size(), &why);
  if (!fresh) kit_error(("module reload failed (" + why + ")").c_str());
  if ((order != 0 || row != 0) && !kit_player_seek(fresh, order, row)) {
    kit_player_free(fresh);
    kit_error("no such song position");
  }
  if (!kit.paused) stop_device();
  drop_device();
  kit_player_free(module->player);
  module->player = fresh;
  play_on_tape = false;
  start_counting(fresh);
  if (!kit.paused) start_device();
}

void kit_step(KitPlayHandle handle) {
  need_play(handle);
  if (!kit.paused) kit_error("a play must be paused to be stepped");
  advance_period(false);
}

int64_t kit_display_periods() { return periods_fired.load(std::memory_order_acquire); }

KitModuleInfo kit_play_info(KitPlayHandle handle) {
  need_play(handle);
  return kit.playing->info;
}

int32_t kit_play_order_rows(KitPlayHandle handle, int32_t order) {
  need_play(handle);
  const std::vector<int32_t>& rows = kit.playing->order_rows;
  return order >= 0 && order < static_cast<int32_t>(rows.size()) ? rows[static_cast<size_t>(order)] : 0;
}

int32_t kit_output_latency_frames() { return output_queued.load(std::memory_order_relaxed); }

void kit_free_module(KitModule* module) {
  if (!module) return;
  if (kit.playing == module) kit_stop_module(kit.handle);
  for (size_t i = 0; i < kit.modules.size(); ++i) {
    if (kit.modules[i] == module) {
      kit.modules.erase(kit.modules.begin() + static_cast<std::ptrdiff_t>(i));
      kit_player_free(module->player);
      delete module;
      return;
    }
  }
  kit_error("invalid module");
}

void kit_close() {
  if (kit.playing && !kit.paused) stop_device();
  kit.playing = nullptr;
  kit.paused = false;
  if (kit.device == KIT_DEVICE_AUDIO) audio_device_close();
  for (KitModule* m : kit.modules) {
    kit_player_free(m->player);
    delete m;
  }
  kit.modules.clear();
  kit_player_free(tape.recorder);
  tape.recorder = nullptr;
  tape.pcm.reset();
  tape.stamps.reset();
  tape.capacity = tape.stamp_capacity = tape.periods = 0;
  tape.frames.store(0);
  tape.stamp_count.store(0);
  tape.finished.store(false);
  tape.handed_over = false;
  play_on_tape = false;
  display_callback.store(nullptr);
  kit.device = KIT_DEVICE_NONE;
  kit.initialised = false;
  kit.handle = 0;
  kit.observer = nullptr;
  kit.observer_ctx = nullptr;
  kit.virtual_buffer = {};
}

void kit_virtual_advance() {
  if (kit.device != KIT_DEVICE_VIRTUAL || !kit.playing || kit.paused) return;
  advance_period(true);
}

int64_t kit_audio_frames_mixed() { return frames_mixed.load(std::memory_order_acquire); }

int64_t kit_audio_frames_played() { return frames_heard.load(std::memory_order_acquire); }

void kit_set_chunk_observer(KitChunkObserver observer, void* ctx) {
  kit.observer = observer;
  kit.observer_ctx = ctx;
}

void kit_idle(int32_t milliseconds) { audio_sleep_ms(milliseconds); }

void kit_tape_begin(KitPlayHandle handle, int64_t max_frames) {
  need_play(handle);
  if (!kit.paused && kit.device != KIT_DEVICE_VIRTUAL) kit_error("a play must be paused to be taped");
  std::string why;
  KitPlayer* recorder = kit_player_load(kit.playing->bytes.data(), kit.playing->bytes.size(), &why);
  if (!recorder) kit_error(("module reload failed (" + why + ")").c_str());
  kit_player_free(tape.recorder);
  play_on_tape = false;
  tape.recorder = recorder;
  tape.capacity = max_frames > 0 ? max_frames : 0;
  // Chunks never span two periods and periods hold one frame at least.
  tape.stamp_capacity = tape.capacity / KIT_CHUNK_FRAMES + tape.capacity / 8 + 2;
  try {
    // Left uninitialised: the pages are taken only as the recording reaches them.
    tape.pcm.reset(new int16_t[2 * static_cast<size_t>(tape.capacity) + 2]);
    tape.stamps.reset(new KitStamp[static_cast<size_t>(tape.stamp_capacity)]);
  } catch (const std::bad_alloc&) {
    kit_error("out of memory for the tape");
  }
  tape.periods = 0;
  tape.frames.store(0, std::memory_order_release);
  tape.stamp_count.store(0, std::memory_order_release);
  tape.finished.store(false, std::memory_order_release);
  tape.handed_over = false;
  const KitPlayStatus start = kit_player_position(recorder);
  tape.start = KitStamp{0, start.order, start.row};
}

bool kit_tape_period(KitPlayStatus* pos) {
  if (!tape.recorder || tape.finished.load(std::memory_order_relaxed)) return false;
  const int32_t rate = kit.settings.mix_rate;
  const int32_t ticks = period_ticks.load(std::memory_order_relaxed);
  const int64_t at = tape.frames.load(std::memory_order_relaxed);
  const int64_t end = kit_period_end_frame(tape.periods + 1, rate, ticks);
  int64_t stamps = tape.stamp_count.load(std::memory_order_relaxed);
  const int64_t chunks = (end - at + KIT_CHUNK_FRAMES - 1) / KIT_CHUNK_FRAMES;
  if (end > tape.capacity || stamps + chunks > tape.stamp_capacity) return false;
  // The chunks a virtual-time play mixes for this period, so that the
  // positions match it stamp for stamp.
  for (int64_t done = at; done < end;) {
    const auto n = static_cast<int32_t>(end - done < KIT_CHUNK_FRAMES ? end - done : KIT_CHUNK_FRAMES);
    kit_player_render(tape.recorder, rate, n, tape.pcm.get() + 2 * done);
    done += n;
    const KitPlayStatus p = kit_player_position(tape.recorder);
    tape.stamps[stamps++] = KitStamp{done, p.order, p.row};
  }
  tape.stamp_count.store(stamps, std::memory_order_release);
  tape.frames.store(end, std::memory_order_release);
  ++tape.periods;
  const KitStamp last = tape_stamp_at(end);
  if (pos) *pos = KitPlayStatus{last.order, last.row};
  return true;
}

int64_t kit_tape_periods() { return tape.periods; }

int64_t kit_tape_frames() { return tape.frames.load(std::memory_order_acquire); }

void kit_tape_finish() { tape.finished.store(true, std::memory_order_release); }

void kit_tape_cue(KitPlayHandle handle, int64_t periods) {
  need_play(handle);
  if (!kit.paused) kit_error("a play must be paused to be cued");
  if (periods < 0 || periods > tape.periods) kit_error("no such period on the tape");
  const int64_t at = kit_period_end_frame(periods, kit.settings.mix_rate, period_ticks.load());
  drop_device();
  play_on_tape = true;
  kit.rendered = at;
  kit.fired = periods;
  const KitStamp now = tape_stamp_at(at);
  kit_stamps_reset(kit.stamps, now.order, now.row);
  publish_position(now.order, now.row);
  frames_mixed.store(at);
  frames_heard.store(at);
  periods_fired.store(periods);
}

int64_t kit_frames_ready() {
  if (!play_on_tape || tape.finished.load(std::memory_order_acquire)) return INT64_MAX;
  const int64_t have = tape.frames.load(std::memory_order_acquire) - kit.rendered;
  return have > 0 ? have : 0;
}

int64_t kit_tape_bytes() {
  return kit_tape_frames() * 4 + tape.stamp_count.load(std::memory_order_acquire) * int64_t{sizeof(KitStamp)};
}
