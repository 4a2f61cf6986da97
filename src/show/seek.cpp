// The seek pass and its checkpoints. Every state a frame reads is here: the
// timeline and fade cursors, the scene and layer accumulators, the palette
// in the DAC (the wipe modes leave it as it was) and the three frame buffers,
// which some layer effects draw only in part. A checkpoint keeps only the
// buffers the frame after it was seen to read: that frame is drawn from the
// true buffers and again with buffers cleared, and a cleared buffer stands in
// only where both give the same state, so a landing is exact by construction.
#include "show/seek.h"

#include <chrono>
#include <cstring>
#include <vector>

#include "display/palette.h"
#include "effects/layers.h"
#include "effects/scenes.h"
#include "platform/kit/kit.h"
#include "platform/pc/card.h"
#include "show/clock.h"
#include "show/entry.h"
#include "show/fade.h"
#include "show/music.h"
#include "show/show.h"
#include "show/timeline.h"

namespace {

// Frames between checkpoints: a landing draws at most this many frames less
// one, about 10 ms at 0.3 ms a frame.
constexpr int64_t SPACING = 32;
constexpr size_t BUFFER_BYTES = 3 * size_t{FRAME_BYTES};

// The show's state outside the frame buffers.
struct ShowVars {
  int timeline_cursor;
  SceneFn timeline_scene;
  int32_t timeline_param, timeline_last_clock;
  int fade_cursor;
  int32_t fade_start_clock, fade_level, fade_mode;
  int32_t mask_wipe_time, mask_wipe_level, band_wipe_time, band_wipe_level, overlay_time;
  int32_t layer_time[LAYER_EFFECT_COUNT];
  uint8_t palette[768];
};

bool same(const ShowVars& a, const ShowVars& b) {
  return a.timeline_cursor == b.timeline_cursor && a.timeline_scene == b.timeline_scene &&
         a.timeline_param == b.timeline_param && a.timeline_last_clock == b.timeline_last_clock &&
         a.fade_cursor == b.fade_cursor && a.fade_start_clock == b.fade_start_clock &&
         a.fade_level == b.fade_level && a.fade_mode == b.fade_mode && a.mask_wipe_time == b.mask_wipe_time &&
         a.mask_wipe_level == b.mask_wipe_level && a.band_wipe_time == b.band_wipe_time &&
         a.band_wipe_level == b.band_wipe_level && a.overlay_time == b.overlay_time &&
         std::memcmp(a.layer_time, b.layer_time, sizeof a.layer_time) == 0 &&
         std::memcmp(a.palette, b.palette, sizeof a.palette) == 0;
}

// Copies every field between the show and v, in the direction asked for.
template <bool SAVE>
void transfer(ShowVars& v) {
  const auto copy = [](auto& field, auto& global) {
    if constexpr (SAVE)
      field = global;
    else
      global = field;
  };
  copy(v.timeline_cursor, timeline_cursor);
  copy(v.timeline_scene, timeline_scene);
  copy(v.timeline_param, timeline_param);
  copy(v.timeline_last_clock, timeline_last_clock);
  copy(v.fade_cursor, fade_cursor);
  copy(v.fade_start_clock, fade_start_clock);
  copy(v.fade_level, fade_level);
  copy(v.fade_mode, fade_mode);
  copy(v.mask_wipe_time, mask_wipe_time);
  copy(v.mask_wipe_level, mask_wipe_level);
  copy(v.band_wipe_time, band_wipe_time);
  copy(v.band_wipe_level, band_wipe_level);
  copy(v.overlay_time, overlay_time);
  for (int i = 0; i < LAYER_EFFECT_COUNT; ++i) copy(v.layer_time[i], layer_time[i]);
}

ShowVars vars_now() {
  ShowVars v{};
  transfer<true>(v);
  for (int i = 0; i < 256; ++i) card_dac_entry(i, v.palette + 3 * i);
  return v;
}

void vars_set(const ShowVars& from) {
  ShowVars v = from;
  transfer<false>(v);
  // The show always writes the whole DAC from entry 0, which leaves the
  // DAC's index where this leaves it.
  vga_set_palette(v.palette, 0, 256);
  target_frame = main_frame;
}

FrameBuffer* buffer(size_t i) {
  FrameBuffer* const frames[3] = {main_frame, spare_frame_a, spare_frame_b};
  return frames[i];
}

void buffers_save(std::vector<uint8_t>& into) {
  into.resize(BUFFER_BYTES);
  for (size_t i = 0; i < 3; ++i) std::memcpy(into.data() + i * FRAME_BYTES, buffer(i), FRAME_BYTES);
}

// The buffers of `kept` (bit i for buffer i) from `from`, the others cleared.
void buffers_set(const std::vector<uint8_t>& from, unsigned kept = 7) {
  for (size_t i = 0; i < 3; ++i) {
    if ((kept >> i) & 1)
      std::memcpy(buffer(i), from.data() + i * FRAME_BYTES, FRAME_BYTES);
    else
      std::memset(buffer(i), 0, FRAME_BYTES);
  }
}

bool buffers_equal(const std::vector<uint8_t>& to) {
  for (size_t i = 0; i < 3; ++i)
    if (std::memcmp(buffer(i), to.data() + i * FRAME_BYTES, FRAME_BYTES) != 0) return false;
  return true;
}

struct Checkpoint {
  int64_t frame;  // the state before drawing it
  ShowVars vars;
  // The buffers of `kept` one after another; the others are cleared, which
  // gives the same next frame.
  unsigned kept;
  std::vector<uint8_t> buffers;
};

struct Pass {
  bool running = false;
  bool done = false;
  int64_t bound = 0;
  int64_t last = -1;
  int64_t full = 0;
  std::vector<SeekReading> readings;  // readings[k]: before frame k; one more than frames drawn
  std::vector<Checkpoint> checkpoints;
  // The pass's own state between slices.
  ShowVars vars{};
  std::vector<uint8_t> buffers;
  float accumulator = 0;
  // Scratch, kept to spare the allocations.
  std::vector<uint8_t> live, before, after;
};

Pass pass;

// A frame as show_frame draws it, from the readings given, not shown.
void draw(const SeekReading& r) {
  fade_advance(r.order & 0xFF, r.row & 0xFF, r.clock);
  timeline_advance(r.order & 0xFF, r.row & 0xFF, r.clock);
  fade_apply();
}

// True when frame r drawn from `vars` and the buffers of `kept` (the others
// cleared) leaves the state `after` and `after_buffers`.
bool same_next_frame(const SeekReading& r, const ShowVars& vars, unsigned kept, const ShowVars& after) {
  vars_set(vars);
  buffers_set(pass.before, kept);
  draw(r);
  return same(vars_now(), after) && buffers_equal(pass.after);
}

// The checkpoint before frame r: the fewest buffers that give the same next
// frame. Each buffer the frame is seen not to read alone is tried cleared,
// and the set is checked as a whole, else every buffer is kept.
Checkpoint checkpoint_at(int64_t k, const SeekReading& r) {
  Checkpoint c{k, vars_now(), 0, {}};
  buffers_save(pass.before);
  draw(r);
  const ShowVars after = vars_now();
  buffers_save(pass.after);
  if (!same_next_frame(r, c.vars, 0, after)) {
    for (unsigned i = 0; i < 3; ++i)
      if (!same_next_frame(r, c.vars, 7u & ~(1u << i), after)) c.kept |= 1u << i;
    if (c.kept != 7 && !same_next_frame(r, c.vars, c.kept, after)) c.kept = 7;
    for (size_t i = 0; i < 3; ++i)
      if ((c.kept >> i) & 1)
        c.buffers.insert(c.buffers.end(), pass.before.begin() + static_cast<std::ptrdiff_t>(i * FRAME_BYTES),
                         pass.before.begin() + static_cast<std::ptrdiff_t>((i + 1) * FRAME_BYTES));
  }
  vars_set(after);
  buffers_set(pass.after);
  return c;
}

// Draws frame k of the pass and records the reading of frame k + 1; at a
// checkpoint's frame, notes the state first.
void pass_frame(int64_t k) {
  const SeekReading r = pass.readings[static_cast<size_t>(k)];
  if (k % SPACING == 0) {
    pass.checkpoints.push_back(checkpoint_at(k, r));
    if (pass.checkpoints.back().kept) ++pass.full;
  } else {
    draw(r);
  }
  KitPlayStatus pos{};
  if (!kit_tape_period(&pos)) {
    pass.done = true;  // the tape is full: the pass ends at the bound it set
    return;
  }
  SeekReading next{pos.order, pos.row, 0, pass.accumulator};
  next.clock = clock_advance(next.accumulator, clock_step);
  pass.accumulator = next.accumulator;
  pass.readings.push_back(next);
  if ((pos.order & 0xFF) >= SHOW_END_POSITION) {
    pass.last = k;
    pass.done = true;
  } else if (k + 1 >= pass.bound) {
    pass.done = true;
  }
}

}  // namespace

void seek_begin(int64_t bound_frames) {
  seek_end();
  const KitPlayHandle play = kit_current_play();
  if (play == 0) return;
  const bool was_paused = kit_paused(play);
  kit_pause(play, true);
  pass.bound = bound_frames > 0 ? bound_frames : 1;
  const int32_t rate = kit_settings().mix_rate;
  kit_tape_begin(play, static_cast<int64_t>(static_cast<double>(pass.bound + 1) * rate *
                                            kit_get_display_sync() / KIT_TIMER_HZ) +
                           2);
  kit_pause(play, was_paused);
  pass.running = true;
  // The state show_rewind leaves: every cursor and accumulator 0, the
  // buffers cleared, the plain palette in the DAC.
  pass.vars = ShowVars{};
  for (int i = 0; i < 768; ++i) pass.vars.palette[i] = base_palette[i];
  pass.buffers.assign(BUFFER_BYTES, 0);
  pass.accumulator = 0;
  pass.readings.push_back(SeekReading{0, 0, 0, 0.0f});
}

void seek_end() { pass = Pass{}; }

bool seek_pass_run(double ms) {
  if (!pass.running || pass.done) return pass.done;
  const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double, std::milli>(ms);
  // The show's own state aside, the pass's in.
  const ShowVars live = vars_now();
  buffers_save(pass.live);
  vars_set(pass.vars);
  buffers_set(pass.buffers);
  do {
    pass_frame(static_cast<int64_t>(pass.readings.size()) - 1);
  } while (!pass.done && std::chrono::steady_clock::now() < until);
  pass.vars = vars_now();
  buffers_save(pass.buffers);
  vars_set(live);
  buffers_set(pass.live);
  if (pass.done) kit_tape_finish();
  return pass.done;
}

SeekStats seek_stats() {
  SeekStats s;
  s.frames = pass.running ? static_cast<int64_t>(pass.readings.size()) - 1 : 0;
  s.done = pass.done;
  s.last = pass.last;
  s.checkpoints = static_cast<int64_t>(pass.checkpoints.size());
  s.full = pass.full;
  s.bytes = kit_tape_bytes() + static_cast<int64_t>(pass.readings.capacity() * sizeof(SeekReading));
  for (const Checkpoint& c : pass.checkpoints) s.bytes += sizeof c + static_cast<int64_t>(c.buffers.size());
  return s;
}

int64_t seek_frame_at(int32_t order, int32_t row) {
  const int64_t drawn = seek_stats().frames;
  for (int64_t k = 0; k < drawn; ++k) {
    const SeekReading& r = pass.readings[static_cast<size_t>(k)];
    const int32_t o = r.order & 0xFF, w = r.row & 0xFF;
    if (song_position_reached({o, w}, {order, row})) return k;
  }
  return -1;
}

bool seek_can_land(int64_t frame) { return frame >= 0 && frame < seek_stats().frames; }

void seek_land(int64_t frame) {
  size_t i = pass.checkpoints.size();
  while (i > 0 && pass.checkpoints[i - 1].frame > frame) --i;
  if (i == 0 || !seek_can_land(frame)) return;
  const Checkpoint& c = pass.checkpoints[i - 1];
  vars_set(c.vars);
  for (size_t b = 0, at = 0; b < 3; ++b) {
    if ((c.kept >> b) & 1) {
      std::memcpy(buffer(b), c.buffers.data() + at, FRAME_BYTES);
      at += FRAME_BYTES;
    } else {
      std::memset(buffer(b), 0, FRAME_BYTES);
    }
  }
  for (int64_t k = c.frame; k < frame; ++k) draw(pass.readings[static_cast<size_t>(k)]);
  const SeekReading& r = pass.readings[static_cast<size_t>(frame)];
  kit_tape_cue(kit_current_play(), frame);
  frame_clock_set(r.clock, r.accumulator);
}
