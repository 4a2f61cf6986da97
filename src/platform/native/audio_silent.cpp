// The silent device: a thread that consumes audio at the real-time rate,
// paced by the monotonic clock, so the song moves on without sound hardware.
#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "platform/kit/audio_output.h"

namespace {

std::thread worker;
std::atomic<bool> running{false};

void consume(int32_t rate, int32_t chunk, AudioRenderFn render) {
  using clock = std::chrono::steady_clock;
  std::vector<int16_t> buffer(2 * static_cast<size_t>(chunk));
  const clock::time_point start = clock::now();
  int64_t frames = 0;
  while (running.load(std::memory_order_acquire)) {
    render(buffer.data(), chunk, chunk);
    frames += chunk;
    // Sleep until this chunk would have finished playing; pacing from the
    // start point keeps rounding errors from adding up.
    std::this_thread::sleep_until(start + std::chrono::nanoseconds(frames * 1000000000 / rate));
  }
}

}  // namespace

void audio_silent_start(int32_t rate, int32_t chunk, AudioRenderFn render) {
  if (running.load()) return;
  running.store(true, std::memory_order_release);
  worker = std::thread(consume, rate, chunk, render);
}

void audio_silent_stop() {
  running.store(false, std::memory_order_release);
  if (worker.joinable()) worker.join();
}

void audio_sleep_ms(int32_t milliseconds) {
  if (milliseconds > 0) std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}
