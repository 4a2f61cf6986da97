// The song's instruments, synthesised: drums and effects as one-shots at
// 44.1 kHz, tonal parts as wave cycles with a looped tail and envelopes.
#include <cmath>
#include <utility>

#include "content/music.h"
#include "content/synth.h"

namespace {

// Every sample is scaled to this much of full scale; the parts are balanced
// with the volume column, and the mix keeps its headroom through that.
constexpr float kSamplePeak = 0.9f;

XmInstrument one_shot(const char* name, const Wave& w, uint8_t panning = 128) {
  XmSample s;
  s.name = name;
  s.pcm16 = synth_pcm16(w, kSamplePeak);
  s.relative_note = MUSIC_NATURAL_RELATIVE_NOTE;
  s.finetune = MUSIC_NATURAL_FINETUNE;
  s.panning = panning;
  XmInstrument ins;
  ins.name = name;
  ins.samples.push_back(std::move(s));
  return ins;
}

// A tonal sample: the whole wave, looping its last loop_cycles cycles.
XmInstrument tonal(const char* name, const Wave& w, int loop_cycles) {
  XmSample s;
  s.name = name;
  s.pcm16 = synth_pcm16(w, kSamplePeak);
  s.loop = XM_LOOP_FORWARD;
  s.loop_length = static_cast<uint32_t>(loop_cycles * SYNTH_CYCLE);
  s.loop_start = static_cast<uint32_t>(s.pcm16.size()) - s.loop_length;
  s.relative_note = SYNTH_CYCLE_RELATIVE_NOTE;
  XmInstrument ins;
  ins.name = name;
  ins.samples.push_back(std::move(s));
  return ins;
}

XmEnvelope envelope(std::vector<XmEnvelopePoint> points, int sustain) {
  XmEnvelope e;
  e.points = std::move(points);
  e.sustain = sustain;
  return e;
}

// A low sine that drops from a thump to a boom, with a click on top.
XmInstrument make_kick() {
  Wave body = synth_glide_sine(0.42f, 160.0f, 48.0f, 0.035f);
  for (float& v : body) v = std::tanh(1.6f * v);  // a little drive rounds the attack into a punch
  synth_decay(body, 0.0005f, 0.17f);
  Rng rng = rng_make(0x6b69636b);
  Wave click = synth_noise(rng, 0.006f);
  synth_highpass(click, 2000.0f);
  synth_decay(click, 0.0002f, 0.0015f);
  synth_mix(body, click, 0.35f);
  synth_highpass(body, 20.0f);  // the first half-wave outweighs the rest: block the offset it leaves
  synth_fade_tail(body, 0.04f);
  return one_shot("kick", body);
}

// Two detuned drum tones under a burst of band-limited noise (the wires).
XmInstrument make_snare() {
  Wave tone = synth_glide_sine(0.28f, 250.0f, 185.0f, 0.02f);
  synth_mix(tone, synth_glide_sine(0.28f, 420.0f, 330.0f, 0.02f), 0.5f);
  synth_decay(tone, 0.0005f, 0.045f);
  Rng rng = rng_make(0x736e6172);
  Wave wires = synth_noise(rng, 0.28f);
  synth_highpass(wires, 1200.0f);
  synth_lowpass(wires, 9000.0f);
  synth_decay(wires, 0.0005f, 0.085f);
  synth_mix(tone, wires, 1.1f);
  for (float& v : tone) v = std::tanh(2.5f * v);  // squashed: a fat crack rather than a thin spike
  synth_highpass(tone, 20.0f);
  synth_fade_tail(tone, 0.04f);
  return one_shot("snare", tone);
}

// Hands clapping: three quick bursts of band-passed noise and a short room.
XmInstrument make_clap() {
  Rng rng = rng_make(0x636c6170);
  Wave noise = synth_noise(rng, 0.3f);
  synth_bandpass(noise, 1300.0f, 0.9f);
  Wave w(noise.size(), 0.0f);
  for (size_t i = 0; i < w.size(); ++i) {
    const float t = static_cast<float>(i) / SYNTH_RATE;
    float g = t >= 0.030f ? 0.6f * std::exp(-(t - 0.030f) / 0.07f) : 0.0f;
    for (float start : {0.0f, 0.011f, 0.021f})
      if (t >= start) g += std::exp(-(t - start) / 0.004f);
    w[i] = std::tanh(3.0f * noise[i] * g);
  }
  synth_fade_tail(w, 0.04f);
  return one_shot("clap", w);
}

// Six detuned square waves and noise through a steep high-pass: the
// drum machine recipe for hats.
Wave hat(float seconds, float tau, uint64_t seed) {
  static const float freqs[] = {410.6f, 608.8f, 739.2f, 1045.4f, 1080.0f, 1600.0f};
  Wave w = synth_metal(seconds, freqs, 6);
  Rng rng = rng_make(seed);
  synth_mix(w, synth_noise(rng, seconds), 0.6f);
  synth_highpass(w, 7000.0f);
  synth_highpass(w, 7000.0f);
  synth_decay(w, 0.0005f, tau);
  synth_fade_tail(w, 0.02f);
  return w;
}

XmInstrument make_crash() {
  static const float freqs[] = {263.0f, 400.0f, 537.0f, 741.0f, 852.0f, 1023.0f, 1307.0f, 1519.0f};
  Wave w = synth_metal(2.0f, freqs, 8);
  Rng rng = rng_make(0x63726173);
  synth_mix(w, synth_noise(rng, 2.0f), 1.0f);
  synth_highpass(w, 3500.0f);
  synth_highpass(w, 3500.0f);
  synth_lowpass(w, 14000.0f);
  synth_decay(w, 0.002f, 0.55f);
  synth_fade_tail(w, 0.4f);
  return one_shot("crash", w, 110);
}

XmInstrument make_tom() {
  Wave w = synth_glide_sine(0.5f, 220.0f, 112.0f, 0.06f);
  Rng rng = rng_make(0x746f6d21);
  Wave skin = synth_noise(rng, 0.5f);
  synth_bandpass(skin, 500.0f, 1.2f);
  synth_mix(w, skin, 0.35f);
  synth_decay(w, 0.0008f, 0.17f);
  // The stick: a few milliseconds of bright noise so a roll is heard
  // stroke by stroke over the band.
  Wave stick = synth_noise(rng, 0.02f);
  synth_highpass(stick, 1500.0f);
  synth_decay(stick, 0.0002f, 0.004f);
  synth_mix(w, stick, 0.8f);
  synth_highpass(w, 20.0f);
  synth_fade_tail(w, 0.05f);
  return one_shot("tom", w);
}

// A deep impact for the opening and the close: a falling sine and a thud.
XmInstrument make_boom() {
  Wave w = synth_glide_sine(2.0f, 95.0f, 38.0f, 0.12f);
  synth_decay(w, 0.002f, 0.6f);
  Rng rng = rng_make(0x626f6f6d);
  Wave thud = synth_noise(rng, 0.4f);
  synth_lowpass(thud, 400.0f);
  synth_lowpass(thud, 400.0f);
  synth_decay(thud, 0.001f, 0.12f);
  synth_mix(w, thud, 3.0f);
  synth_fade_tail(w, 0.4f);
  synth_remove_dc(w);
  return one_shot("boom", w);
}

// Looped noise for the risers: played low it is a dark rumble, and a pitch
// slide upwards opens it like a filter.
XmInstrument make_noise() {
  Rng rng = rng_make(0x6e6f6973);
  Wave w = synth_noise(rng, 16384.0f / SYNTH_RATE);
  synth_lowpass(w, 12000.0f);
  synth_remove_dc(w);
  XmInstrument ins = one_shot("noise riser", w);
  XmSample& s = ins.samples[0];
  s.loop = XM_LOOP_FORWARD;
  s.loop_start = 0;
  s.loop_length = static_cast<uint32_t>(s.pcm16.size());
  return ins;
}

// Saw with some square, bright on the attack and closing quickly: a plucked
// analogue bass.
XmInstrument make_bass() {
  Timbre t;
  t.saw = 1.0f;
  t.square = 0.3f;
  t.bright_start = 30.0f;
  t.bright_end = 5.0f;
  t.bright_tau = 10.0f;
  t.limit = 100;
  XmInstrument ins = tonal("bass", synth_cycles(t, 48), 1);
  ins.volume_envelope = envelope({{0, 64}, {8, 54}, {24, 46}, {28, 0}}, 2);
  ins.fadeout = 1024;
  return ins;
}

// Three detuned saws in one long loop: a slow-beating string pad.
XmInstrument make_pad() {
  Timbre t;
  t.saw = 1.0f;
  t.bright_end = 10.0f;
  t.limit = 60;
  XmInstrument ins = tonal("pad", synth_chorus_loop(t, 128), 128);
  ins.volume_envelope = envelope({{0, 0}, {16, 64}, {40, 52}, {120, 0}}, 2);
  ins.fadeout = 200;
  return ins;
}

// Saw and square for a reedy lead; few harmonics, as it plays up to E-6.
XmInstrument make_lead() {
  Timbre t;
  t.saw = 0.7f;
  t.square = 0.6f;
  t.bright_start = 14.0f;
  t.bright_end = 6.0f;
  t.bright_tau = 20.0f;
  t.limit = 16;
  XmInstrument ins = tonal("lead", synth_cycles(t, 64), 1);
  ins.volume_envelope = envelope({{0, 0}, {1, 64}, {12, 48}, {24, 0}}, 2);
  ins.fadeout = 512;
  ins.vibrato_sweep = 48;
  ins.vibrato_depth = 3;
  ins.vibrato_rate = 12;
  return ins;
}

// Nearly a sine with a glassy edge on the attack, dying away: the arpeggio.
XmInstrument make_pluck() {
  Timbre t;
  t.saw = 1.0f;
  t.bright_start = 6.0f;
  t.bright_end = 1.5f;
  t.bright_tau = 8.0f;
  t.limit = 12;
  XmInstrument ins = tonal("pluck", synth_cycles(t, 32), 1);
  ins.volume_envelope = envelope({{0, 64}, {3, 40}, {12, 12}, {28, 0}}, -1);
  return ins;
}

}  // namespace

std::vector<XmInstrument> music_instruments() {
  std::vector<XmInstrument> all;
  all.push_back(make_kick());
  all.push_back(make_snare());
  all.push_back(make_clap());
  all.push_back(one_shot("closed hat", hat(0.12f, 0.018f, 0x68617431), 152));
  all.push_back(one_shot("open hat", hat(0.5f, 0.16f, 0x68617432), 152));
  all.push_back(make_tom());
  all.push_back(make_crash());
  all.push_back(make_boom());
  all.push_back(make_noise());
  all.push_back(make_bass());
  all.push_back(make_pad());
  all.push_back(make_lead());
  all.push_back(make_pluck());
  return all;
}
