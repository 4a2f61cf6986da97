// The composer's small sound kit: noise, swept sines, filters, envelopes and
// additive wave cycles in float, turned into 16-bit sample data at the end.
#pragma once

#include <cstdint>
#include <vector>

#include "content/rng.h"

using Wave = std::vector<float>;

// Drums and effects are rendered at this rate and stored so that C-4 plays
// them back at it.
inline constexpr float SYNTH_RATE = 44100.0f;
// Tonal instruments store one wave cycle in this many samples: at relative
// note 36 (playback at 8 x 8363 Hz on C-4) a cycle then sounds as C-4.
inline constexpr int SYNTH_CYCLE = 256;
inline constexpr int SYNTH_CYCLE_RELATIVE_NOTE = 36;

// Uniform white noise in [-1, 1).
Wave synth_noise(Rng& rng, float seconds);

// A sine whose frequency glides from f_start towards f_end with time
// constant tau (seconds), the way a drum's skin slackens after the strike.
Wave synth_glide_sine(float seconds, float f_start, float f_end, float tau);

// Square waves at the given frequencies summed: the metallic clang of
// cymbals and hats before filtering.
Wave synth_metal(float seconds, const float* freqs, int count);

// One-pole filters and an RBJ band-pass biquad, in place.
void synth_lowpass(Wave& w, float cutoff_hz);
void synth_highpass(Wave& w, float cutoff_hz);
void synth_bandpass(Wave& w, float centre_hz, float q);

// Multiplies by an envelope: a linear rise over attack seconds, then
// exp(-t / tau). A short rise keeps a hit from clicking on its own edge.
void synth_decay(Wave& w, float attack, float tau);
// Multiplies the last `seconds` by a linear ramp to zero, so a one-shot ends
// without a step.
void synth_fade_tail(Wave& w, float seconds);

// into += gain x other (into grows to other's length when shorter).
void synth_mix(Wave& into, const Wave& other, float gain);
// Removes the mean, so no instrument carries a DC offset into the mix.
void synth_remove_dc(Wave& w);

// How a tonal timbre's harmonics are weighted: a saw and a square blended,
// rolled off above `bright` harmonics; the brightness moves from
// bright_start to bright_end over the first cycles (time constant in
// cycles), like a closing filter. Harmonics stop at `limit`, so the highest
// notes played stay below the mixer's Nyquist frequency.
struct Timbre {
  float saw = 1.0f;
  float square = 0.0f;
  float bright_start = 8.0f;
  float bright_end = 8.0f;
  float bright_tau = 1.0f;  // in cycles
  int limit = 32;
};

// `cycles` consecutive SYNTH_CYCLE-sample cycles of the timbre, the last of
// which is meant to be looped.
Wave synth_cycles(const Timbre& t, int cycles);

// A loop of `loop_cycles` x SYNTH_CYCLE samples holding three copies of the
// timbre detuned by -1, 0 and +1 cycles per loop: a chorus that beats once
// per loop and joins seamlessly at the loop point.
Wave synth_chorus_loop(const Timbre& t, int loop_cycles);

// Scales to `peak` (a fraction of full scale) and rounds to 16-bit samples.
std::vector<int16_t> synth_pcm16(const Wave& w, float peak);
