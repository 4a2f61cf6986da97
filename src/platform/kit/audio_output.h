// Where the kit's mixed audio goes in real time: the SDL audio device, or a
// silent device that takes it at the real-time rate and plays nothing.
#pragma once

#include <cstdint>
#include <string>

// Fills `frames` interleaved stereo frames. `queued` is how many frames the
// device still holds ahead of the ones being heard, this buffer included.
// Runs on the audio thread.
using AudioRenderFn = void (*)(int16_t* out, int32_t frames, int32_t queued);

// Opens the SDL audio device, paused, for 16-bit stereo at `rate`. False when
// SDL has no audio device that opens, with SDL's reason in *why (nothing is
// left open then). The audio libraries print nothing of their own.
bool audio_sdl_open(int32_t rate, AudioRenderFn render, std::string* why);
void audio_sdl_resume();
// Closes the device; once it returns the render function is never called again.
void audio_sdl_close();

// Starts a thread that calls render for chunks of `chunk` frames, paced to
// `rate` frames per second of the monotonic clock.
void audio_silent_start(int32_t rate, int32_t chunk, AudioRenderFn render);
// Ends the thread; once it returns the render function is never called again.
void audio_silent_stop();

// Sleeps the calling thread.
void audio_sleep_ms(int32_t milliseconds);

// Pauses the SDL device; once it returns the render function is not called
// until the device is resumed.
void audio_sdl_pause();
