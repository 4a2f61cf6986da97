// ALSA's library prints its own errors on stderr; this turns that off in the
// copy of the library that SDL has loaded, so only the kit speaks of sound.
#pragma once

// Installs a silent error handler in libasound if the process has it loaded
// (SDL opens it at run time when ALSA is its audio driver); otherwise does
// nothing. Never loads the library itself.
void alsa_errors_silence();
