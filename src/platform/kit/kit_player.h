// The kit's module player: a thin layer over libopenmpt that loads a module
// from memory, renders stereo 16-bit audio and reports the position.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/kit/kit.h"

struct KitPlayer;

// Loads and sets the module to loop for ever. Returns null with *error set
// when the bytes are not a module libopenmpt can play. The loader's log is
// kept, never printed.
KitPlayer* kit_player_load(const uint8_t* data, size_t size, std::string* error);
void kit_player_free(KitPlayer* player);

// Renders up to `frames` interleaved stereo frames at `rate`; the rest of the
// buffer is silence. Not thread-safe: one thread renders.
void kit_player_render(KitPlayer* player, int32_t rate, int32_t frames, int16_t* out);

// The order position and row of the last rendered frame.
KitPlayStatus kit_player_position(const KitPlayer* player);
KitModuleInfo kit_player_info(const KitPlayer* player);

// Goes back to order position 0, row 0.
void kit_player_rewind(KitPlayer* player);
