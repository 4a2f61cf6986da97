// ALSA's error output: libasound writes "ALSA lib ..." lines to stderr for
// every step of a failed open (eight of them on a machine without a sound
// card), whatever the program then does about it. Its one documented switch
// is snd_lib_error_set_handler. SDL loads libasound with dlopen and the kit
// does not link it, so the function is looked up in the copy SDL loaded.
#include "platform/native/alsa_errors.h"

#include <dlfcn.h>

namespace {

// snd_lib_error_handler_t: SDL reports the failure through its own error
// string, which the kit passes on; ALSA's lines add nothing to it.
void ignore_alsa_error(const char*, int, const char*, int, const char*, ...) {}

using ErrorHandler = void (*)(const char*, int, const char*, int, const char*, ...);
using SetErrorHandler = int (*)(ErrorHandler);

}  // namespace

void alsa_errors_silence() {
  // RTLD_NOLOAD: only a library already in the process, never a new one.
  void* library = dlopen("libasound.so.2", RTLD_NOW | RTLD_NOLOAD);
  if (!library) return;
  if (auto set = reinterpret_cast<SetErrorHandler>(dlsym(library, "snd_lib_error_set_handler")))
    set(ignore_alsa_error);
  // The handler stays installed for as long as SDL keeps the library loaded;
  // this handle only held it during the call.
  dlclose(library);
}
