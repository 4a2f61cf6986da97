// libopenmpt behind the kit: load from memory with the log captured, render
// with set_repeat_count(-1) so the song wraps to its restart position for ever.
#include "platform/kit/kit_player.h"

#include <algorithm>
#include <libopenmpt/libopenmpt.hpp>
#include <sstream>

struct KitPlayer {
  openmpt::module* module = nullptr;
  std::string log;
};

KitPlayer* kit_player_load(const uint8_t* data, size_t size, std::string* error) {
  std::ostringstream log;
  try {
    auto* player = new KitPlayer;
    try {
      player->module = new openmpt::module(data, size, log);
    } catch (...) {
      delete player;
      throw;
    }
    player->module->set_repeat_count(-1);
    // No dither noise in the 16-bit output: the same module renders the same
    // samples on every run, which the offline renderer promises.
    player->module->ctl_set_integer("dither", 0);
    player->log = log.str();
    return player;
  } catch (const std::exception& e) {
    if (error) *error = e.what();
  } catch (...) {
    if (error) *error = "unknown loader failure";
  }
  return nullptr;
}

void kit_player_free(KitPlayer* player) {
  if (!player) return;
  delete player->module;
  delete player;
}

void kit_player_render(KitPlayer* player, int32_t rate, int32_t frames, int16_t* out) {
  size_t got = 0;
  try {
    got = player->module->read_interleaved_stereo(rate, static_cast<size_t>(frames), out);
  } catch (...) {
    got = 0;
  }
  std::fill(out + 2 * got, out + 2 * static_cast<size_t>(frames), int16_t{0});
}

KitPlayStatus kit_player_position(const KitPlayer* player) {
  return KitPlayStatus{player->module->get_current_order(), player->module->get_current_row()};
}

KitModuleInfo kit_player_info(const KitPlayer* player) {
  const openmpt::module& m = *player->module;
  KitModuleInfo info{};
  info.orders = m.get_num_orders();
  info.patterns = m.get_num_patterns();
  info.instruments = m.get_num_instruments();
  info.samples = m.get_num_samples();
  info.channels = m.get_num_channels();
  info.duration_seconds = m.get_duration_seconds();
  info.warnings = !player->log.empty() || !m.get_metadata("warnings").empty();
  return info;
}

void kit_player_rewind(KitPlayer* player) {
  try {
    player->module->set_position_order_row(0, 0);
  } catch (...) {
  }
}
