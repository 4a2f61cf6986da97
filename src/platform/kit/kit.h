// The sound kit: plays an XM module through libopenmpt to the audio device
// (SDL audio, or WebAudio in the browser) or a silent device, drives a
// display-synchronised callback and reports the song position.
#pragma once

#include <cstdint>

// The kit's settings; kit_set_defaults fills them and nobody changes them.
// The rate the kit mixes at, in audio frames a second: the device's, the
// virtual-time sink's and every file the tools write.
inline constexpr int32_t KIT_MIX_RATE = 44100;

struct KitSettings {
  int32_t mix_rate = KIT_MIX_RATE;  // audio frames per second
};

enum KitDevice : int32_t {
  KIT_DEVICE_NONE = 0,
  KIT_DEVICE_AUDIO = 1,    // the audio device: SDL natively, WebAudio in the browser
  KIT_DEVICE_SILENT = 2,   // no output; consumes audio at the real-time rate
  KIT_DEVICE_VIRTUAL = 3,  // virtual time: advanced one display period at a time
};

// The programmable interval timer's input clock: display periods are
// measured in its ticks.
inline constexpr int32_t KIT_TIMER_HZ = 1193180;
// The mixer renders at most this many frames before it notes the position.
inline constexpr int32_t KIT_CHUNK_FRAMES = 256;
// The largest module file read: far above any real one (a few MB), low
// enough that a device or a runaway file is refused, not read to the end.
inline constexpr uint64_t KIT_MAX_MODULE_BYTES = 64ull << 20;

struct KitModule;                // a loaded module
using KitPlayHandle = uint32_t;  // a playing module; 0 is never handed out

struct KitPlayStatus {
  int32_t order;  // order position of what is audible now
  int32_t row;    // row within that order's pattern
};

struct KitModuleInfo {
  int32_t orders, patterns, instruments, samples, channels;
  double duration_seconds;  // one pass through the song
  bool warnings;            // the loader had something to say about the file
};

// What the kit needs from the machine around it, installed by the host before
// the kit starts: the kind of time, where virtually mixed audio goes, and the
// display rate the display period is measured from.
struct KitHost {
  bool virtual_time = false;
  // Virtual time only: every mixed audio frame, interleaved stereo int16;
  // null discards them.
  void (*on_audio)(void* ctx, const int16_t* samples, int frames) = nullptr;
  void* ctx = nullptr;
  // Frames per second of the display (0: unknown, measured as 70 Hz).
  double (*display_hz)() = nullptr;
};
void kit_set_host(const KitHost& host);
// The display rate the host reports now; 0 when it cannot tell.
double kit_display_hz_reported();

// Every failure below ends here: the kit closes itself, prints
// "MIDAS Error: <message>" on standard error and exits with status 255.
[[noreturn]] void kit_error(const char* message);

void kit_set_defaults();
const KitSettings& kit_settings();

// Finds the sound device: the audio device when it opens, else the silent device,
// which is always there. In virtual time the virtual device. Never fails.
KitDevice kit_detect_device();

// The display period in timer ticks: 1193180 / the monitor's refresh rate,
// truncated; the period of 70 Hz when the rate is unknown.
int32_t kit_get_display_sync();

void kit_init();

// Loads a module file; failures (missing file, not a module) go to kit_error.
// The loader's warnings are kept out of the output.
KitModule* kit_load_module(const char* path);
KitModuleInfo kit_module_info(const KitModule* module);

// Installs the display-synchronised callback, called once per display period
// of audio played (period in timer ticks). In real time it runs on the audio
// thread: it must not block or allocate. Null removes it.
void kit_set_timer_callback(int32_t sync_ticks, void (*display)());

// Starts the module from order position 0, looping for ever.
KitPlayHandle kit_play_module(KitModule* module);
KitPlayStatus kit_get_play_status(KitPlayHandle handle);
void kit_stop_module(KitPlayHandle handle);
// The handle of the module playing now; 0 when none plays.
KitPlayHandle kit_current_play();

// Holds or resumes a play. In real time the device stops pulling audio, so
// the sound, the song position and the display callback stand still
// together, and resumes where the mixing left off; in virtual time
// kit_virtual_advance does nothing while paused.
void kit_pause(KitPlayHandle handle, bool paused);
bool kit_paused(KitPlayHandle handle);

// Plays the module again from the start of order:row as a fresh load of it
// plays from there: the frame counters, the stamps and the display periods
// count from 0 again. A position the song does not have is a kit failure.
// The play stays paused or playing as it was.
void kit_restart(KitPlayHandle handle, int32_t order, int32_t row);

// A paused play moved on by one display period on the calling thread, as
// kit_virtual_advance does in virtual time: the audio of that period not
// mixed yet is mixed (and not heard), the position moves to its end and the
// timer callback runs once. For replays and single steps.
void kit_step(KitPlayHandle handle);

// Display periods whose timer callback has run since the play (re)started.
int64_t kit_display_periods();

// What the playing module is: its info, and the rows of the pattern at an
// order position (0 beyond the song or for a skip or end marker).
KitModuleInfo kit_play_info(KitPlayHandle handle);
int32_t kit_play_order_rows(KitPlayHandle handle, int32_t order);

// Audio frames the real-time output held ahead of the listener when it last
// took audio (its buffer: how far what is heard trails what is mixed); 0 in
// virtual time.
int32_t kit_output_latency_frames();
void kit_free_module(KitModule* module);
// Stops everything; the callback is never called again. Safe to call twice.
void kit_close();

// Virtual time: mixes exactly one display period of audio (frame n of the
// run gets floor((n+1) r) - floor(n r) frames, r = rate x sync_ticks / 1193180),
// hands it to the host's on_audio, moves the song position to the end of
// the mixed audio and calls the timer callback once. Nothing happens unless
// a module plays in virtual time.
void kit_virtual_advance();

// Audio frames mixed since the module started.
int64_t kit_audio_frames_mixed();
// Audio frames heard since the module started (mixed less what the device
// still holds); the song position describes the last of them.
int64_t kit_audio_frames_played();

// For tools and tests: called after every rendered chunk with its first frame,
// its length and the position reported at its end. In real time it runs on
// the audio thread.
using KitChunkObserver = void (*)(void* ctx, int64_t first_frame, int32_t frames, int32_t order, int32_t row);
void kit_set_chunk_observer(KitChunkObserver observer, void* ctx);

// The tape: the playing module recorded ahead on the calling thread, one
// display period at a time exactly as a virtual-time play mixes them, into
// memory the audio thread can read while the recording grows. A paused play
// can then be cued to any display period the tape holds and continues from
// it with the very samples an unbroken play has there, without replaying the
// music; the recording's own module instance carries on past the tape's end
// once the recording is finished. A second instance of the module renders
// it, so the play keeps sounding meanwhile.

// Starts a recording from 0:0 of at most `max_frames` audio frames (the
// memory is reserved now and filled as the recording goes). Any earlier
// tape is dropped. The play must be paused or in virtual time.
void kit_tape_begin(KitPlayHandle handle, int64_t max_frames);
// Records the next display period; false (and nothing recorded) when it
// would not fit. *pos gets the song position at its end.
bool kit_tape_period(KitPlayStatus* pos);
// Display periods and audio frames recorded.
int64_t kit_tape_periods();
int64_t kit_tape_frames();
// Ends the recording: the audio thread may take over its module instance
// when a play cued from the tape runs past the tape's end.
void kit_tape_finish();
// The paused play continues from the tape as an unbroken play stands after
// `periods` display periods (at most kit_tape_periods()): counters, stamps,
// position and the samples that follow.
void kit_tape_cue(KitPlayHandle handle, int64_t periods);
// Bytes the tape holds (sound and stamps).
int64_t kit_tape_bytes();
// Frames the play can mix now before it runs past what the tape holds while
// the recording still grows (past it, silence would keep the time):
// INT64_MAX when nothing bounds it. For a mix on the calling thread (the
// page's); a real-time device's pull cannot wait and takes the silence.
int64_t kit_frames_ready();

// Lets the calling thread wait while the audio plays on.
void kit_idle(int32_t milliseconds);
