// Where the kit's mixed audio goes in real time: the audio device, or a silent
// device that takes it at the real-time rate and plays nothing. Each build
// defines these in its own folder: SDL audio and a thread in platform/native/,
// WebAudio and the page's clock in platform/web/.
#pragma once

#include <cstdint>
#include <string>

// Fills `frames` interleaved stereo frames. `queued` is how many frames the
// device still holds ahead of the ones being heard, this buffer included.
// Runs on the audio thread (in the browser, on the page's only thread).
using AudioRenderFn = void (*)(int16_t* out, int32_t frames, int32_t queued);

// Opens the audio device, paused, for 16-bit stereo at `rate`. False when
// there is no audio device that opens, with the reason in *why (nothing is
// left open then). The audio libraries print nothing of their own.
bool audio_device_open(int32_t rate, AudioRenderFn render, std::string* why);
void audio_device_resume();
// Closes the device; once it returns the render function is never called again.
void audio_device_close();

// Starts a thread that calls render for chunks of `chunk` frames, paced to
// `rate` frames per second of the monotonic clock.
void audio_silent_start(int32_t rate, int32_t chunk, AudioRenderFn render);
// Ends the thread; once it returns the render function is never called again.
void audio_silent_stop();

// Sleeps the calling thread.
void audio_sleep_ms(int32_t milliseconds);

// Pauses the audio device; once it returns the render function is not called
// until the device is resumed. What the device still holds ahead of the
// listener is kept and plays on after the resume, so that a pause neither
// skips nor repeats sound.
void audio_device_pause();
// Drops what the paused device holds: the play has moved (cued, restarted,
// stopped) and the sound mixed before no longer follows.
void audio_device_drop();
