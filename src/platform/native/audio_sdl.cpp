// The SDL audio device: SDL's audio thread pulls buffers and the kit's
// render function fills them.
#include <SDL.h>

#include <cstring>

#include "platform/kit/audio_output.h"
#include "platform/native/alsa_errors.h"

namespace {

// Small buffers keep the heard position close to the mixed one.
constexpr Uint16 SDL_BUFFER_FRAMES = 512;

SDL_AudioDeviceID device = 0;
AudioRenderFn device_render = nullptr;
int32_t device_queued = 0;

void sdl_pull(void*, Uint8* stream, int len) {
  const int32_t frames = len / static_cast<int32_t>(2 * sizeof(int16_t));
  device_render(reinterpret_cast<int16_t*>(stream), frames, device_queued);
}

}  // namespace

bool audio_device_open(int32_t rate, AudioRenderFn render, std::string* why) {
  if (device) return true;
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    if (why) *why = SDL_GetError();
    return false;
  }
  // The driver is chosen and loaded now; if it is ALSA, its library must be
  // quiet before the open below, which is where it would print.
  const char* driver = SDL_GetCurrentAudioDriver();
  if (driver && std::strcmp(driver, "alsa") == 0) alsa_errors_silence();
  SDL_AudioSpec want{};
  SDL_AudioSpec have{};
  want.freq = rate;
  want.format = AUDIO_S16SYS;
  want.channels = 2;
  want.samples = SDL_BUFFER_FRAMES;
  want.callback = sdl_pull;
  device_render = render;
  // No changes allowed: SDL converts to whatever the hardware wants, and the
  // callback always sees 16-bit stereo at the mixing rate.
  device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
  if (!device) {
    if (why) *why = SDL_GetError();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return false;
  }
  device_queued = have.samples;
  return true;
}

void audio_device_resume() {
  if (device) SDL_PauseAudioDevice(device, 0);
}

void audio_device_close() {
  if (!device) return;
  SDL_CloseAudioDevice(device);
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
  device = 0;
  device_render = nullptr;
}

void audio_device_pause() {
  if (device) SDL_PauseAudioDevice(device, 1);
}

// SDL pulls as it plays and keeps nothing queued of its own beyond the
// hardware's few milliseconds: there is nothing to drop.
void audio_device_drop() {}
