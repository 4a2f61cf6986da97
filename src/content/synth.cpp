// The composer's sound kit: every routine works on float waves in place and
// touches no clock or shared state, so the samples come out the same each run.
#include "content/synth.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double kTwoPi = 6.283185307179586;

int frames_for(float seconds) { return std::max(1, static_cast<int>(std::lround(seconds * SYNTH_RATE))); }

// Weight of harmonic h (from 1) for a timbre at a given brightness.
float harmonic_weight(const Timbre& t, int h, float bright) {
  float w = t.saw / static_cast<float>(h);
  if (h % 2 == 1) w += t.square / static_cast<float>(h);
  return w * std::exp(-static_cast<float>(h - 1) / bright);
}

// sin(2 pi i / n) for i in 0..n-1: the additive routines index it with
// exact integer phases, so loops close without drift.
std::vector<float> sine_table(int n) {
  std::vector<float> table(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) table[static_cast<size_t>(i)] = static_cast<float>(std::sin(kTwoPi * i / n));
  return table;
}

}  // namespace

Wave synth_noise(Rng& rng, float seconds) {
  Wave w(static_cast<size_t>(frames_for(seconds)));
  for (float& v : w) v = rng_range(rng, -1.0f, 1.0f);
  return w;
}

Wave synth_glide_sine(float seconds, float f_start, float f_end, float tau) {
  Wave w(static_cast<size_t>(frames_for(seconds)));
  double phase = 0.0;
  for (size_t i = 0; i < w.size(); ++i) {
    const double t = static_cast<double>(i) / SYNTH_RATE;
    const double f = f_end + (f_start - f_end) * std::exp(-t / tau);
    w[i] = static_cast<float>(std::sin(kTwoPi * phase));
    phase += f / SYNTH_RATE;
    phase -= std::floor(phase);
  }
  return w;
}

Wave synth_metal(float seconds, const float* freqs, int count) {
  Wave w(static_cast<size_t>(frames_for(seconds)), 0.0f);
  for (int k = 0; k < count; ++k) {
    double phase = 0.13 * k;  // staggered so the edges do not all coincide
    const double step = freqs[k] / SYNTH_RATE;
    for (float& v : w) {
      v += phase < 0.5 ? 1.0f : -1.0f;
      phase += step;
      phase -= std::floor(phase);
    }
  }
  for (float& v : w) v /= static_cast<float>(count);
  return w;
}

void synth_lowpass(Wave& w, float cutoff_hz) {
  const float a = 1.0f - std::exp(static_cast<float>(-kTwoPi) * cutoff_hz / SYNTH_RATE);
  float y = 0.0f;
  for (float& v : w) {
    y += a * (v - y);
    v = y;
  }
}

void synth_highpass(Wave& w, float cutoff_hz) {
  const float a = 1.0f - std::exp(static_cast<float>(-kTwoPi) * cutoff_hz / SYNTH_RATE);
  float low = 0.0f;
  for (float& v : w) {
    low += a * (v - low);
    v -= low;
  }
}

void synth_bandpass(Wave& w, float centre_hz, float q) {
  const double omega = kTwoPi * centre_hz / SYNTH_RATE;
  const double alpha = std::sin(omega) / (2.0 * q);
  const double a0 = 1.0 + alpha;
  const double b0 = alpha / a0, b2 = -alpha / a0;
  const double a1 = -2.0 * std::cos(omega) / a0, a2 = (1.0 - alpha) / a0;
  double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
  for (float& v : w) {
    const double x = v;
    const double y = b0 * x + b2 * x2 - a1 * y1 - a2 * y2;
    x2 = x1;
    x1 = x;
    y2 = y1;
    y1 = y;
    v = static_cast<float>(y);
  }
}

void synth_decay(Wave& w, float attack, float tau) {
  const double attack_frames = std::max(1.0, static_cast<double>(attack) * SYNTH_RATE);
  for (size_t i = 0; i < w.size(); ++i) {
    const double t = static_cast<double>(i) / SYNTH_RATE;
    double g = std::exp(-t / tau);
    if (static_cast<double>(i) < attack_frames) g *= static_cast<double>(i) / attack_frames;
    w[i] = static_cast<float>(w[i] * g);
  }
}

void synth_fade_tail(Wave& w, float seconds) {
  const size_t n = std::min(w.size(), static_cast<size_t>(frames_for(seconds)));
  const size_t start = w.size() - n;
  for (size_t i = 0; i < n; ++i) w[start + i] *= static_cast<float>(n - i) / static_cast<float>(n);
}

void synth_mix(Wave& into, const Wave& other, float gain) {
  if (into.size() < other.size()) into.resize(other.size(), 0.0f);
  for (size_t i = 0; i < other.size(); ++i) into[i] += gain * other[i];
}

void synth_remove_dc(Wave& w) {
  if (w.empty()) return;
  double sum = 0.0;
  for (float v : w) sum += v;
  const float mean = static_cast<float>(sum / static_cast<double>(w.size()));
  for (float& v : w) v -= mean;
}

Wave synth_cycles(const Timbre& t, int cycles) {
  const std::vector<float> table = sine_table(SYNTH_CYCLE);
  const int harmonics = std::min(t.limit, SYNTH_CYCLE / 2 - 1);
  Wave w(static_cast<size_t>(cycles) * SYNTH_CYCLE, 0.0f);
  std::vector<float> weight(static_cast<size_t>(harmonics) + 1);
  for (int c = 0; c < cycles; ++c) {
    const float bright =
        t.bright_end + (t.bright_start - t.bright_end) * std::exp(-static_cast<float>(c) / t.bright_tau);
    for (int h = 1; h <= harmonics; ++h) weight[static_cast<size_t>(h)] = harmonic_weight(t, h, bright);
    float* out = w.data() + static_cast<size_t>(c) * SYNTH_CYCLE;
    for (int n = 0; n < SYNTH_CYCLE; ++n) {
      float v = 0.0f;
      for (int h = 1; h <= harmonics; ++h)
        v += weight[static_cast<size_t>(h)] * table[static_cast<size_t>((h * n) % SYNTH_CYCLE)];
      out[n] = v;
    }
  }
  return w;
}

Wave synth_chorus_loop(const Timbre& t, int loop_cycles) {
  const int length = loop_cycles * SYNTH_CYCLE;
  const std::vector<float> table = sine_table(length);
  // Harmonic h of the sharpest voice must stay below half the loop's rate.
  const int harmonics = std::min(t.limit, length / (2 * (loop_cycles + 1)) - 1);
  Wave w(static_cast<size_t>(length), 0.0f);
  for (int voice = 0; voice < 3; ++voice) {
    const int64_t k = loop_cycles - 1 + voice;
    const int64_t offset = static_cast<int64_t>(voice) * length / 3;  // spread phases: no common peak
    for (int h = 1; h <= harmonics; ++h) {
      const float weight = harmonic_weight(t, h, t.bright_end);
      for (int n = 0; n < length; ++n) {
        const int64_t index = (h * (k * n + offset)) % length;
        w[static_cast<size_t>(n)] += weight * table[static_cast<size_t>(index)];
      }
    }
  }
  return w;
}

std::vector<int16_t> synth_pcm16(const Wave& w, float peak) {
  float most = 0.0f;
  for (float v : w) most = std::max(most, std::fabs(v));
  const float scale = most > 0.0f ? peak * 32767.0f / most : 0.0f;
  std::vector<int16_t> out(w.size());
  for (size_t i = 0; i < w.size(); ++i) {
    const long s = std::lround(w[i] * scale);
    out[i] = static_cast<int16_t>(std::clamp(s, -32767L, 32767L));
  }
  return out;
}
