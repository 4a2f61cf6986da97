// Reading the show's tables and cursors for the heads-up display, and
// setting its lines over the monitor's view.
#include "player/watch_hud.h"

#include <algorithm>
#include <cstdio>

#include "effects/layers.h"
#include "platform/kit/kit.h"
#include "player/hud_font.h"
#include "player/show_names.h"
#include "show/clock.h"
#include "show/fade.h"
#include "show/music.h"
#include "show/timeline.h"

namespace {

constexpr int HUD_SCALE = 2;
constexpr int HUD_MARGIN = 6;  // between the box's edge and the text
constexpr int HUD_LINE = (HUD_GLYPH_HEIGHT + 2) * HUD_SCALE;
constexpr uint8_t HUD_TEXT[3] = {255, 224, 96};

// The layer effect numbers a timeline row draws: a scene mixes the effect of
// its parameter and the next one, layer effect 1 runs alone.
std::string layers_of(const TimelineEntry& e) {
  char text[48];
  const auto effect = [](int32_t flags) { return (flags & LAYER_SELECT_MASK) % LAYER_EFFECT_COUNT; };
  if (e.scene == layer_effect1)
    std::snprintf(text, sizeof text, "(1)");
  else
    std::snprintf(text, sizeof text, "(%d+%d)", effect(e.parameter), effect(e.parameter + 1));
  return text;
}

}  // namespace

WatchInfo watch_info_now() {
  WatchInfo info;
  info.frame = kit_display_periods();
  const SongPosition pos = music_position();
  info.order = pos.order & 0xFF;
  info.row = pos.row & 0xFF;
  const KitSettings& settings = kit_settings();
  info.seconds =
      settings.mix_rate > 0 ? static_cast<double>(kit_audio_frames_played()) / settings.mix_rate : 0;
  info.clock = FrameClock.load(std::memory_order_acquire);
  info.timeline_row = timeline_cursor - 1;
  info.fade_row = fade_cursor - 1;
  info.fade_level = fade_level;
  info.fade_mode = fade_mode;
  return info;
}

std::string watch_position_text(int32_t order, int32_t row) {
  char text[16];
  std::snprintf(text, sizeof text, "%02d:%02d", order & 0xFF, row & 0xFF);
  return text;
}

WatchRate watch_rate_now() {
  WatchRate rate;
  rate.hz = static_cast<double>(KIT_TIMER_HZ) / kit_get_display_sync();
  const double reported = kit_display_hz_reported();
  rate.fallback = !(reported > 0 && reported <= KIT_TIMER_HZ);
  return rate;
}

std::vector<std::string> watch_hud_lines(const WatchInfo& info, double fps, const WatchAudio& audio,
                                         const char* state, const WatchRate& rate) {
  std::vector<std::string> lines;
  char text[160];
  std::snprintf(text, sizeof text, "%s  frame %lld  %.2f s  FrameClock %d",
                watch_position_text(info.order, info.row).c_str(), static_cast<long long>(info.frame),
                info.seconds, info.clock);
  lines.push_back(text);
  if (info.timeline_row >= 0 && info.timeline_row < TIMELINE_ROWS) {
    const TimelineEntry& e = timeline[info.timeline_row];
    std::snprintf(text, sizeof text, "timeline %d at %s: %s 0x%02X %s", info.timeline_row,
                  watch_position_text(e.position, e.row).c_str(), show_scene_name(e.scene),
                  static_cast<unsigned>(e.parameter & 0xFF), layers_of(e).c_str());
  } else {
    std::snprintf(text, sizeof text, "timeline: no row reached");
  }
  lines.push_back(text);
  if (info.fade_row >= 0 && info.fade_row < FADE_TRACK_ROWS) {
    const FadeEntry& f = fade_track[info.fade_row];
    std::snprintf(text, sizeof text, "fade %d at %s: level %d, %s", info.fade_row,
                  watch_position_text(f.position, f.row).c_str(), info.fade_level,
                  show_fade_mode_name(info.fade_mode));
  } else {
    std::snprintf(text, sizeof text, "fade: no row reached");
  }
  lines.push_back(text);
  char lead[48] = "";
  if (audio.lead_ms >= 0) std::snprintf(lead, sizeof lead, "  mixed %.1f s ahead", audio.lead_ms / 1000);
  std::snprintf(text, sizeof text, "%.1f fps  audio latency %.1f ms%s%s%s", fps, audio.latency_ms, lead,
                state && *state ? "  " : "", state ? state : "");
  lines.push_back(text);
  std::snprintf(text, sizeof text, "display %.4g Hz%s", rate.hz,
                rate.fallback ? " (its own rate unknown: assumed)" : "");
  lines.push_back(text);
  return lines;
}

void watch_hud_draw(uint8_t* rgb, int width, int height, const std::vector<std::string>& lines_in) {
  const size_t fits = static_cast<size_t>(std::max(1, (width - 2 * HUD_MARGIN) / (HUD_ADVANCE * HUD_SCALE)));
  std::vector<std::string> lines = lines_in;
  for (std::string& line : lines) {
    if (line.size() <= fits) continue;
    line.resize(fits);
    line.back() = '>';
  }
  int text_width = 0;
  for (const std::string& line : lines) text_width = std::max(text_width, hud_text_width(line, HUD_SCALE));
  const int box_w = text_width + 2 * HUD_MARGIN;
  const int box_h = static_cast<int>(lines.size()) * HUD_LINE - 2 * HUD_SCALE + 2 * HUD_MARGIN;
  hud_shade_box(rgb, width, height, 0, 0, box_w, box_h);
  int y = HUD_MARGIN;
  for (const std::string& line : lines) {
    hud_draw_text(rgb, width, height, HUD_MARGIN, y, HUD_SCALE, line, HUD_TEXT);
    y += HUD_LINE;
  }
}
