// kvtool play: plays a module through the sound kit, in virtual time or in
// real time, and prints "<ms> <order> <row>" whenever the row changes.
#include <cmath>
#include <cstdio>

#include "platform/host/host.h"
#include "platform/kit/kit.h"
#include "tools/cli/commands.h"

namespace {

struct RowPrinter {
  int32_t rate;
  int64_t limit;  // frames to play
  int32_t order, row;
};

void print_row(int64_t frame, int32_t rate, int32_t order, int32_t row) {
  std::printf("%lld %d %d\n", static_cast<long long>(frame * 1000 / rate), order, row);
}

// Virtual time: every chunk reports the position at its end, so a new row
// began within that chunk; its first frame stands for the row's start. Only
// chunks that end within the time asked for count, so that the row a song
// wraps to at its very end is not printed.
void on_chunk(void* ctx, int64_t first_frame, int32_t frames, int32_t order, int32_t row) {
  RowPrinter& p = *static_cast<RowPrinter*>(ctx);
  if (first_frame + frames > p.limit || (order == p.order && row == p.row)) return;
  p.order = order;
  p.row = row;
  print_row(first_frame, p.rate, order, row);
}

// Real time: watch the published position and stamp each change with the
// audio time heard so far.
void follow_real_time(KitPlayHandle handle, RowPrinter& p) {
  int64_t last_heard = 0;
  int idle_ms = 0;
  for (;;) {
    kit_idle(2);
    const int64_t heard = kit_audio_frames_played();
    if (heard >= p.limit) return;
    if (heard == last_heard) {
      idle_ms += 2;
      // A device that stops taking audio would leave us waiting for ever.
      if (idle_ms > 5000) kit_error("the sound device stopped playing");
    } else {
      idle_ms = 0;
      last_heard = heard;
    }
    const KitPlayStatus s = kit_get_play_status(handle);
    if (s.order != p.order || s.row != p.row) {
      p.order = s.order;
      p.row = s.row;
      print_row(heard, p.rate, s.order, s.row);
      std::fflush(stdout);
    }
  }
}

}  // namespace

int cmd_play(const ToolArgs& args) {
  const char* path = args.positional[0];
  double seconds = tool_decimal(args, "--seconds", -1);
  const bool realtime = tool_flag(args, "--realtime");

  HostConfig config;
  config.monitor = MonitorKind::OFFSCREEN;
  config.time = realtime ? KitTime::REAL : KitTime::VIRTUAL;
  host_configure(config);

  kit_set_defaults();
  kit_detect_device();
  const int32_t sync_ticks = kit_get_display_sync();
  kit_init();
  KitModule* module = kit_load_module(path);
  // Without --seconds the song plays once through.
  if (seconds < 0) seconds = kit_module_info(module).duration_seconds;
  const int32_t rate = kit_settings().mix_rate;
  RowPrinter printer{rate, static_cast<int64_t>(std::ceil(seconds * rate)), 0, 0};
  kit_set_timer_callback(sync_ticks, nullptr);
  if (!realtime) kit_set_chunk_observer(on_chunk, &printer);

  const KitPlayHandle handle = kit_play_module(module);
  const KitPlayStatus start = kit_get_play_status(handle);
  printer.order = start.order;
  printer.row = start.row;
  print_row(0, rate, start.order, start.row);
  if (realtime) {
    std::fflush(stdout);
    follow_real_time(handle, printer);
  } else {
    while (kit_audio_frames_mixed() < printer.limit) kit_virtual_advance();
  }
  kit_stop_module(handle);
  kit_free_module(module);
  kit_close();
  return 0;
}
