// The default music: the score's notation, the song's plan against the
// show's tables, and kv.xm as the show's player renders it, checked by measurement.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "content/music.h"
#include "content/score.h"
#include "content/synth.h"
#include "platform/kit/kit_player.h"
#include "show/fade.h"
#include "support/child.h"

namespace {

constexpr int kRate = 44100;
constexpr double kFullScale = 32768.0;
constexpr double kPi = 3.14159265358979323846;

// ---------------------------------------------------------------- notation

TEST(MusicScore, ReadsNoteNamesAsTrackerNotes) {
  const std::pair<const char*, int> cases[] = {
      {"c4", 49}, {"C4", 49}, {"a4", 58}, {"c#3", 38}, {"eb5", 64}, {"e1", 17}, {"c0", 1},  {"b7", 96},
      {"h4", 0},  {"c8", 0},  {"c", 0},   {"c#", 0},   {"cx4", 0},  {"", 0},    {"c44", 0}, {"cb0", 0},
  };
  for (const auto& [token, note] : cases) EXPECT_EQ(score_note(token), note) << '"' << token << '"';
}

// A 16-row pattern read into cells: drums, the riser's ramp, bass steps over
// the chord root, the pad's three voices, the arpeggio and the lead's echo.
TEST(MusicScore, ReadsEachPartIntoItsChannel) {
  ScorePattern p{.name = "sample", .rows = 16};
  p.chords = "Am";
  p.kick = "X..x ....|....o...";
  p.sweep = "S>>> <<^. ........";
  p.bass = "1 . 8 . 5 ^ g2 . . . . . . . . .";
  p.pads = "x.......^.......";
  p.arp = "..3.............";
  p.lead = "a4 . ^ . . . . . . . . . . . . .";
  p.lead_volume = 40;
  XmPattern out;
  std::string error;
  ASSERT_TRUE(score_pattern(p, &out, &error)) << error;
  ASSERT_EQ(out.rows.size(), 16u);
  auto at = [&](int row, int channel) {
    return out.rows[static_cast<size_t>(row)][static_cast<size_t>(channel)];
  };

  EXPECT_EQ(at(0, MUSIC_CH_KICK).note, XM_NOTE_C4);
  EXPECT_EQ(at(0, MUSIC_CH_KICK).instrument, MUSIC_INS_KICK);
  EXPECT_GT(at(0, MUSIC_CH_KICK).volume, at(3, MUSIC_CH_KICK).volume);  // X louder than x
  EXPECT_GT(at(3, MUSIC_CH_KICK).volume, at(12, MUSIC_CH_KICK).volume);
  EXPECT_EQ(at(1, MUSIC_CH_KICK).note, XM_NOTE_NONE);

  // The riser swells while it climbs, then falls silent and stops.
  EXPECT_EQ(at(0, MUSIC_CH_SWEEP).instrument, MUSIC_INS_NOISE);
  for (int row = 1; row <= 3; ++row) {
    EXPECT_EQ(at(row, MUSIC_CH_SWEEP).effect, XM_FX_PORTA_UP) << row;
    EXPECT_GT(at(row, MUSIC_CH_SWEEP).volume, at(row - 1, MUSIC_CH_SWEEP).volume) << row;
  }
  EXPECT_EQ(at(4, MUSIC_CH_SWEEP).effect, XM_FX_PORTA_DOWN);
  EXPECT_EQ(at(5, MUSIC_CH_SWEEP).volume, XM_VOL_SET + 0);
  EXPECT_EQ(at(6, MUSIC_CH_SWEEP).note, XM_NOTE_OFF);

  // Steps count from the chord's root a1 (note 22).
  EXPECT_EQ(at(0, MUSIC_CH_BASS).note, 22);
  EXPECT_EQ(at(2, MUSIC_CH_BASS).note, 34);
  EXPECT_EQ(at(4, MUSIC_CH_BASS).note, 29);
  EXPECT_EQ(at(5, MUSIC_CH_BASS).note, XM_NOTE_OFF);
  EXPECT_EQ(at(6, MUSIC_CH_BASS).note, score_note("g2"));

  // Am voiced a3 c4 e4 across the three pad channels, released together.
  const int voicing[3] = {score_note("a3"), score_note("c4"), score_note("e4")};
  for (int v = 0; v < 3; ++v) {
    EXPECT_EQ(at(0, MUSIC_CH_PAD1 + v).note, voicing[v]);
    EXPECT_EQ(at(0, MUSIC_CH_PAD1 + v).instrument, MUSIC_INS_PAD);
    EXPECT_EQ(at(8, MUSIC_CH_PAD1 + v).note, XM_NOTE_OFF);
  }
  EXPECT_EQ(at(2, MUSIC_CH_ARP).note, score_note("a5"));  // tone 3: the root two octaves up

  // The echo repeats the lead three rows later, quieter, key-off included.
  EXPECT_EQ(at(0, MUSIC_CH_LEAD).note, score_note("a4"));
  EXPECT_EQ(at(2, MUSIC_CH_LEAD).note, XM_NOTE_OFF);
  EXPECT_EQ(at(3, MUSIC_CH_ECHO).note, score_note("a4"));
  EXPECT_LT(at(3, MUSIC_CH_ECHO).volume, at(0, MUSIC_CH_LEAD).volume);
  EXPECT_EQ(at(5, MUSIC_CH_ECHO).note, XM_NOTE_OFF);
}

TEST(MusicScore, RefusesLinesItCannotRead) {
  struct Case {
    const char* what;
    ScorePattern pattern;
    const char* message;
  };
  const Case cases[] = {
      {"short grid",
       {.name = "p", .rows = 16, .chords = "Am", .kick = "X..."},
       "kick: 4 rows written, the pattern has 16"},
      {"unknown drum",
       {.name = "p", .rows = 16, .chords = "Am", .snare = "....Z..........."},
       "snare, row 4: unknown symbol 'Z'"},
      {"chord count",
       {.name = "p", .rows = 32, .chords = "Am"},
       "chords: 1 chords written, the pattern has 2 bars"},
      {"unknown chord", {.name = "p", .rows = 16, .chords = "Hm7"}, "unknown chord \"Hm7\""},
      {"slide alone",
       {.name = "p", .rows = 16, .chords = "Am", .sweep = ">>>............."},
       "sweep, row 0: a slide needs a riser"},
      {"bad bass",
       {.name = "p", .rows = 16, .chords = "Am", .bass = ". 9 . . . . . . . . . . . . . ."},
       "bass, row 1: \"9\""},
      {"bad lead",
       {.name = "p", .rows = 16, .chords = "Am", .lead = ". . . h4 . . . . . . . . . . . ."},
       "lead, row 3: \"h4\""},
      {"bad arp",
       {.name = "p", .rows = 16, .chords = "Am", .arp = "7..............."},
       "arp, row 0: unknown symbol '7'"},
      {"no rows", {.name = "p", .rows = 0, .chords = ""}, "a pattern holds 1 to 256 rows"},
  };
  for (const Case& c : cases) {
    XmPattern out;
    std::string error;
    EXPECT_FALSE(score_pattern(c.pattern, &out, &error)) << c.what;
    EXPECT_NE(error.find(c.message), std::string::npos) << c.what << ": " << error;
    EXPECT_NE(error.find("pattern \"p\""), std::string::npos) << c.what << ": " << error;
  }
}

// ---------------------------------------------------------------- the plan

// The flashes of the fade track: (order, row) and whether it is strong.
struct Flash {
  int order, row;
  bool strong;
};

std::vector<Flash> fade_flashes() {
  std::vector<Flash> flashes;
  for (const FadeEntry& e : fade_track)
    if (e.mode == FADE_BRIGHTNESS && e.position < 99) flashes.push_back({e.position, e.row, e.from == 255});
  return flashes;
}

XmSong the_song() {
  XmSong song;
  std::string error;
  EXPECT_TRUE(music_song(&song, &error)) << error;
  return song;
}

TEST(MusicSong, FollowsTheShowsPlan) {
  const XmSong song = the_song();
  EXPECT_EQ(song.speed, 6);
  ASSERT_GE(song.orders.size(), 12u);
  int rows_before_11 = 0;
  for (int order = 0; order < 11; ++order) {
    const size_t rows = song.patterns[song.orders[static_cast<size_t>(order)]].rows.size();
    EXPECT_EQ(rows, 64u) << "order " << order;
    rows_before_11 += static_cast<int>(rows);
  }
  EXPECT_LT(song.patterns[song.orders[11]].rows.size(), 64u) << "the final pattern is a short one";
  const double seconds = rows_before_11 * song.speed * 2.5 / song.bpm;
  EXPECT_GE(seconds, 80.0);
  EXPECT_LE(seconds, 100.0);
  // No speed or tempo changes anywhere: the timing above is the timing heard.
  for (const XmPattern& p : song.patterns)
    for (const auto& row : p.rows)
      for (const XmCell& c : row) EXPECT_NE(c.effect, XM_FX_SET_SPEED);
}

// In the score itself: every flash row starts a drum hit on its first tick,
// a strong one the kick with the snare or the crash.
TEST(MusicSong, EveryFlashRowCarriesAHit) {
  const XmSong song = the_song();
  const int drums[] = {MUSIC_CH_KICK, MUSIC_CH_SNARE, MUSIC_CH_CLAP, MUSIC_CH_TOMS, MUSIC_CH_CRASH};
  const std::vector<Flash> flashes = fade_flashes();
  ASSERT_EQ(flashes.size(), 1u + 8u + 5u * 19u + 25u);
  for (const Flash& f : flashes) {
    const auto& cells =
        song.patterns[song.orders[static_cast<size_t>(f.order)]].rows[static_cast<size_t>(f.row)];
    auto hits = [&](int channel) {
      const XmCell& c = cells[static_cast<size_t>(channel)];
      return c.note != XM_NOTE_NONE && c.note != XM_NOTE_OFF &&
             !(c.effect == XM_FX_EXTENDED && (c.param >> 4) == 0xD);
    };
    bool any = false;
    for (int ch : drums) any = any || hits(ch);
    EXPECT_TRUE(any) << "order " << f.order << " row " << f.row;
    if (f.strong) {
      EXPECT_TRUE(hits(MUSIC_CH_KICK) && (hits(MUSIC_CH_SNARE) || hits(MUSIC_CH_CRASH)))
          << "strong flash at order " << f.order << " row " << f.row;
    }
  }
}

// ---------------------------------------------------------------- rendered

// One pass of kv.xm as the show's sound kit renders it (libopenmpt, 44.1 kHz,
// its default stereo separation and gain), with the first frame of every
// row. Rendered once for all the tests below.
struct Render {
  std::vector<int16_t> pcm;  // interleaved stereo
  std::map<std::pair<int, int>, int64_t> row_start;
  KitModuleInfo info{};
  int64_t frames() const { return static_cast<int64_t>(pcm.size() / 2); }
  int64_t start(int order, int row) const { return row_start.at({order, row}); }
  double mono(int64_t i) const {
    return (pcm[static_cast<size_t>(2 * i)] + pcm[static_cast<size_t>(2 * i + 1)]) / 2.0;
  }
};

const Render& rendered() {
  static const Render r = [] {
    Render out;
    std::vector<uint8_t> bytes;
    std::string error;
    EXPECT_TRUE(music_module(&bytes, &error)) << error;
    KitPlayer* player = kit_player_load(bytes.data(), bytes.size(), &error);
    EXPECT_NE(player, nullptr) << error;
    if (!player) return out;
    out.info = kit_player_info(player);
    // Small chunks place each row to 1.5 ms: the position reported after a
    // chunk is that of its last frame, so a new row began within it.
    constexpr int kChunk = 64;
    int16_t chunk[2 * kChunk];
    int order = 0, row = 0;
    bool reached_end = false;
    out.row_start[{0, 0}] = 0;
    while (out.frames() < 120 * kRate) {
      const int64_t first = out.frames();
      kit_player_render(player, kRate, kChunk, chunk);
      out.pcm.insert(out.pcm.end(), chunk, chunk + 2 * kChunk);
      const KitPlayStatus s = kit_player_position(player);
      if (s.order == order && s.row == row) continue;
      if (reached_end && s.order < 11) break;  // wrapped to the restart position
      reached_end = reached_end || s.order >= 11;
      order = s.order;
      row = s.row;
      out.row_start[{order, row}] = first;
    }
    kit_player_free(player);
    return out;
  }();
  return r;
}

TEST(MusicRender, LoadsWithoutWarningsAndReachesTheLastOrderInTime) {
  const Render& r = rendered();
  EXPECT_FALSE(r.info.warnings);
  EXPECT_EQ(r.info.orders, 12);
  EXPECT_EQ(r.info.channels, MUSIC_CHANNELS);
  ASSERT_TRUE(r.row_start.count({11, 0}));
  const double to_end = static_cast<double>(r.start(11, 0)) / kRate;
  // The player rounds a tick to whole frames: within 0.1% of the nominal time.
  EXPECT_NEAR(to_end, 11 * 64 * MUSIC_SPEED * 2.5 / MUSIC_BPM, 0.1);
  EXPECT_GE(to_end, 80.0);
  EXPECT_LE(to_end, 100.0);
  EXPECT_NEAR(r.info.duration_seconds, static_cast<double>(r.frames()) / kRate, 0.1);
  for (int order = 0; order < 11; ++order)
    for (int row = 0; row < 64; ++row) EXPECT_TRUE(r.row_start.count({order, row})) << order << " " << row;
}

TEST(MusicRender, PeaksBelowFullScaleWithoutOffset) {
  const Render& r = rendered();
  ASSERT_GT(r.frames(), 0);
  int peak = 0;
  double sum[2] = {0, 0};
  for (size_t i = 0; i < r.pcm.size(); ++i) {
    peak = std::max(peak, std::abs(static_cast<int>(r.pcm[i])));
    sum[i % 2] += r.pcm[i];
  }
  const double peak_db = 20.0 * std::log10(peak / kFullScale);
  std::printf("peak %d (%.2f dBFS)\n", peak, peak_db);
  EXPECT_LT(peak_db, -1.0) << "the mix needs headroom: nothing may reach full scale";
  for (double s : sum) EXPECT_LT(std::fabs(s / static_cast<double>(r.frames())), 0.005 * kFullScale);
}

double rms_db(const Render& r, int64_t from, int64_t to) {
  double ss = 0;
  for (int64_t i = from; i < to; ++i) ss += r.mono(i) * r.mono(i);
  return 10.0 *
         std::log10(ss / static_cast<double>(std::max<int64_t>(1, to - from)) / (kFullScale * kFullScale) +
                    1e-20);
}

// The song's shape: quiet intro, full groove without holes, fading outro.
TEST(MusicRender, IntroRisesGrooveHoldsOutroFades) {
  const Render& r = rendered();
  ASSERT_TRUE(r.row_start.count({11, 0}));
  const double intro = rms_db(r, r.start(0, 0), r.start(1, 0));
  const double groove = rms_db(r, r.start(4, 0), r.start(9, 0));
  const double outro_head = rms_db(r, r.start(10, 0), r.start(10, 16));
  const double outro_tail = rms_db(r, r.start(10, 48), r.start(11, 0));
  std::printf("rms intro %.1f, groove %.1f, outro %.1f then %.1f dBFS\n", intro, groove, outro_head,
              outro_tail);
  EXPECT_LT(intro, groove - 4.0);
  EXPECT_LT(outro_tail, outro_head - 10.0);
  EXPECT_GT(groove, -30.0);
  // From the beat to the closing roll, every quarter second has sound.
  constexpr int64_t kWindow = kRate / 4;
  for (int64_t at = r.start(2, 0); at + kWindow <= r.start(10, 0); at += kWindow)
    EXPECT_GT(rms_db(r, at, at + kWindow), -40.0) << "a gap at " << static_cast<double>(at) / kRate << " s";
}

// ---------------------------------------------------------------- onsets

using Complex = std::complex<double>;

void fft(std::vector<Complex>& a) {
  const size_t n = a.size();
  for (size_t i = 1, j = 0; i < n; ++i) {
    size_t bit = n >> 1;
    for (; j & bit; bit >>= 1) j ^= bit;
    j ^= bit;
    if (i < j) std::swap(a[i], a[j]);
  }
  for (size_t len = 2; len <= n; len <<= 1) {
    const double angle = -2.0 * kPi / static_cast<double>(len);
    const Complex step(std::cos(angle), std::sin(angle));
    for (size_t i = 0; i < n; i += len) {
      Complex w(1.0);
      for (size_t k = 0; k < len / 2; ++k) {
        const Complex u = a[i + k], v = a[i + k + len / 2] * w;
        a[i + k] = u + v;
        a[i + k + len / 2] = u - v;
        w *= step;
      }
    }
  }
}

// The groove's spectrum: a bass under it and hats and snares on top, not a
// band squeezed into the middle.
TEST(MusicRender, GrooveCarriesBassAndHats) {
  const Render& r = rendered();
  ASSERT_TRUE(r.row_start.count({9, 0}));
  constexpr int kSize = 2048;
  double total = 0.0, low = 0.0, high = 0.0;
  std::vector<Complex> bins(kSize);
  for (int64_t at = r.start(4, 0); at + kSize <= r.start(9, 0); at += kRate / 8) {
    for (int i = 0; i < kSize; ++i)
      bins[static_cast<size_t>(i)] = r.mono(at + i) * (0.5 - 0.5 * std::cos(2.0 * kPi * i / kSize));
    fft(bins);
    for (int k = 1; k < kSize / 2; ++k) {
      const double power = std::norm(bins[static_cast<size_t>(k)]),
                   hz = static_cast<double>(k) * kRate / kSize;
      total += power;
      if (hz < 150.0) low += power;
      if (hz > 6000.0) high += power;
    }
  }
  ASSERT_GT(total, 0.0);
  std::printf("groove power below 150 Hz %.1f%%, above 6 kHz %.2f%%\n", 100.0 * low / total,
              100.0 * high / total);
  EXPECT_GT(low / total, 0.15);
  EXPECT_GT(high / total, 0.005);
}

// Spectral flux: the summed rise of every bin's magnitude from one hop to
// the next, on 512-frame Hann windows centred every 64 frames (1.45 ms). A
// drum hit raises many bins at once; a sustained note raises none.
constexpr int kFluxWindow = 512;
constexpr int kFluxHop = 64;

std::vector<double> spectral_flux(const Render& r) {
  const int64_t hops = r.frames() / kFluxHop;
  std::vector<double> flux(static_cast<size_t>(hops), 0.0), previous(kFluxWindow / 2, 0.0),
      window(kFluxWindow);
  for (int i = 0; i < kFluxWindow; ++i)
    window[static_cast<size_t>(i)] = 0.5 - 0.5 * std::cos(2.0 * kPi * i / kFluxWindow);
  std::vector<Complex> bins(kFluxWindow);
  for (int64_t t = 0; t < hops; ++t) {
    for (int i = 0; i < kFluxWindow; ++i) {
      const int64_t k = t * kFluxHop - kFluxWindow / 2 + i;
      bins[static_cast<size_t>(i)] =
          (k >= 0 && k < r.frames() ? r.mono(k) / kFullScale : 0.0) * window[static_cast<size_t>(i)];
    }
    fft(bins);
    double rise = 0.0;
    for (int k = 1; k < kFluxWindow / 2; ++k) {
      const double magnitude = std::abs(bins[static_cast<size_t>(k)]);
      rise += std::max(0.0, magnitude - previous[static_cast<size_t>(k)]);
      previous[static_cast<size_t>(k)] = magnitude;
    }
    flux[static_cast<size_t>(t)] = rise;
  }
  return flux;
}

// Onsets are the flux's peaks: hops that are the largest within 10 ms on
// either side.
struct Onsets {
  std::vector<double> flux;
  std::vector<int64_t> peaks;  // hop indices
};

const Onsets& onsets() {
  static const Onsets o = [] {
    Onsets out;
    out.flux = spectral_flux(rendered());
    const int64_t reach = kRate / 100 / kFluxHop;
    const int64_t n = static_cast<int64_t>(out.flux.size());
    for (int64_t t = 0; t < n; ++t) {
      const double here = out.flux[static_cast<size_t>(t)];
      bool peak = here > 0.0;
      // Ties go to the earliest hop.
      for (int64_t u = std::max<int64_t>(0, t - reach); peak && u <= std::min(n - 1, t + reach); ++u) {
        const double there = out.flux[static_cast<size_t>(u)];
        if ((u < t && there >= here) || (u > t && there > here)) peak = false;
      }
      if (peak) out.peaks.push_back(t);
    }
    return out;
  }();
  return o;
}

// Does an onset at least `share` as strong as the strongest of the order
// fall within `tolerance` seconds of the frame?
bool onset_near(const Render& r, const Onsets& o, int order, int64_t frame, double share, double tolerance) {
  double strongest = 0.0;
  for (int64_t t = r.start(order, 0) / kFluxHop; t < r.start(order + 1, 0) / kFluxHop; ++t)
    strongest = std::max(strongest, o.flux[static_cast<size_t>(t)]);
  for (int64_t t : o.peaks) {
    const double distance = std::fabs(static_cast<double>(t * kFluxHop - frame)) / kRate;
    if (distance <= tolerance && o.flux[static_cast<size_t>(t)] >= share * strongest) return true;
  }
  return false;
}

// Strong flashes need an onset among the order's loudest within 20 ms,
// light ones a clear onset within 30 ms.
constexpr double kStrongShare = 0.6, kStrongTolerance = 0.020;
constexpr double kLightShare = 0.15, kLightTolerance = 0.030;

// The flashes that find their onset, with every row moved by `shift` rows.
int flashes_on_onsets(const std::vector<Flash>& flashes, bool strong, int shift, std::string* missed) {
  const Render& r = rendered();
  const Onsets& o = onsets();
  int found = 0;
  for (const Flash& f : flashes) {
    if (f.strong != strong) continue;
    const int row = std::clamp(f.row + shift, 0, 63);
    const int64_t frame = r.start(f.order, row);
    if (onset_near(r, o, f.order, frame, strong ? kStrongShare : kLightShare,
                   strong ? kStrongTolerance : kLightTolerance))
      ++found;
    else if (missed)
      *missed += " " + std::to_string(f.order) + "/" + std::to_string(f.row);
  }
  return found;
}

TEST(MusicRender, FlashesLandOnAudibleHits) {
  const Render& r = rendered();
  ASSERT_TRUE(r.row_start.count({11, 0}));
  const std::vector<Flash> flashes = fade_flashes();
  const int strong = static_cast<int>(
      std::count_if(flashes.begin(), flashes.end(), [](const Flash& f) { return f.strong; }));
  const int light = static_cast<int>(flashes.size()) - strong;
  std::string missed;
  EXPECT_EQ(flashes_on_onsets(flashes, true, 0, &missed), strong) << "strong flashes off the beat:" << missed;
  missed.clear();
  EXPECT_EQ(flashes_on_onsets(flashes, false, 0, &missed), light) << "light flashes off the beat:" << missed;
  // The check tells hits from the rest of the music: a track one row early
  // or late would miss most of its strong flashes.
  for (int shift : {-1, 1}) {
    const int shifted = flashes_on_onsets(flashes, true, shift, nullptr);
    std::printf("strong flashes on onsets with the rows moved by %+d: %d of %d\n", shift, shifted, strong);
    EXPECT_LT(shifted, strong / 4) << "shift " << shift;
  }
}

// ---------------------------------------------------------------- tuning

// Renders one note of an instrument alone and measures its pitch by
// autocorrelation over a stretch of its sustain.
double played_pitch(const XmInstrument& instrument, int note, double from_s, double to_s) {
  XmSong song;
  song.name = "pitch";
  song.channels = 2;
  song.bpm = MUSIC_BPM;
  song.instruments.push_back(instrument);
  XmPattern p = xm_pattern(64, 2);
  p.rows[0][0] = XmCell{static_cast<uint8_t>(note), 1, 0, 0, 0};
  song.patterns.push_back(p);
  song.orders.push_back(0);
  std::vector<uint8_t> bytes;
  std::string error;
  EXPECT_TRUE(xm_encode(song, bytes, &error)) << error;
  KitPlayer* player = kit_player_load(bytes.data(), bytes.size(), &error);
  EXPECT_NE(player, nullptr) << error;
  if (!player) return 0.0;
  const int frames = static_cast<int>(to_s * kRate);
  std::vector<int16_t> pcm(2 * static_cast<size_t>(frames));
  kit_player_render(player, kRate, frames, pcm.data());
  kit_player_free(player);
  std::vector<double> x;
  for (int i = static_cast<int>(from_s * kRate); i < frames; ++i)
    x.push_back(pcm[2 * static_cast<size_t>(i)] + pcm[2 * static_cast<size_t>(i) + 1]);
  // The first lag (from 1/2000 s up to 1/40 s) whose correlation comes
  // within 10% of the best is the period; a parabola refines it.
  const int lo = kRate / 2000, hi = kRate / 40;
  std::vector<double> corr(static_cast<size_t>(hi) + 2, 0.0);
  for (int lag = lo - 1; lag <= hi + 1; ++lag) {
    double s = 0;
    for (size_t i = 0; i + static_cast<size_t>(lag) < x.size(); ++i)
      s += x[i] * x[i + static_cast<size_t>(lag)];
    corr[static_cast<size_t>(lag)] = s;
  }
  const double best = *std::max_element(corr.begin() + lo, corr.begin() + hi);
  for (int lag = lo; lag <= hi; ++lag) {
    const double c = corr[static_cast<size_t>(lag)];
    if (c >= 0.9 * best && c >= corr[static_cast<size_t>(lag) - 1] &&
        c >= corr[static_cast<size_t>(lag) + 1]) {
      const double a = corr[static_cast<size_t>(lag) - 1], b = corr[static_cast<size_t>(lag) + 1];
      const double offset = 0.5 * (a - b) / (a - 2 * c + b);
      return kRate / (lag + offset);
    }
  }
  return 0.0;
}

TEST(MusicInstruments, TonalPartsPlayInTune) {
  const std::vector<XmInstrument> all = music_instruments();
  ASSERT_EQ(all.size(), static_cast<size_t>(MUSIC_INSTRUMENT_COUNT));
  struct Case {
    MusicInstrument instrument;
    const char* note;
    double hz;
    double from_s;
  };
  const Case cases[] = {
      {MUSIC_INS_BASS, "a1", 55.0, 0.3},   {MUSIC_INS_BASS, "a2", 110.0, 0.3},
      {MUSIC_INS_PAD, "a3", 220.0, 0.4},   {MUSIC_INS_LEAD, "a4", 440.0, 0.1},
      {MUSIC_INS_LEAD, "e6", 1318.5, 0.1}, {MUSIC_INS_PLUCK, "a4", 440.0, 0.05},
  };
  for (const Case& c : cases) {
    const XmInstrument& ins = all[c.instrument - 1];
    const double hz = played_pitch(ins, score_note(c.note), c.from_s, c.from_s + 0.2);
    std::printf("%s %s: %.2f Hz\n", ins.name.c_str(), c.note, hz);
    // 0.3% is five cents: the tuning of the whole band, not just a guess.
    EXPECT_NEAR(hz, c.hz, c.hz * 0.003) << ins.name << " " << c.note;
  }
  // The drums' tuning: a 1 kHz sine stored at 44.1 kHz the same way plays at
  // 1 kHz on C-4 (998.2 Hz: 3 cents flat).
  XmInstrument sine;
  sine.name = "sine";
  XmSample s;
  Wave w(static_cast<size_t>(kRate));
  for (size_t i = 0; i < w.size(); ++i)
    w[i] = static_cast<float>(std::sin(2.0 * kPi * 1000.0 * static_cast<double>(i) / kRate));
  s.pcm16 = synth_pcm16(w, 0.5f);
  s.relative_note = MUSIC_NATURAL_RELATIVE_NOTE;
  s.finetune = MUSIC_NATURAL_FINETUNE;
  sine.samples.push_back(s);
  const double hz = played_pitch(sine, XM_NOTE_C4, 0.1, 0.5);
  std::printf("1 kHz sine at the drums' rate: %.2f Hz\n", hz);
  EXPECT_NEAR(hz, 1000.0, 3.0);
}

// ---------------------------------------------------------------- the file

TEST(MusicData, MakeDataWritesTheBuildsKvXm) {
  std::vector<uint8_t> bytes;
  std::string error;
  ASSERT_TRUE(music_module(&bytes, &error)) << error;
  EXPECT_LT(bytes.size(), 2u << 20) << "kv.xm should stay well under 2 MB";
  const std::string here(bytes.begin(), bytes.end());
  TempDir out;
  const ChildResult made = run_program({KVTOOL_PATH, "make-data", out.file("data")});
  ASSERT_EQ(made.status, 0) << made.err;
  const std::string tool = read_file(out.file("data/kv.xm"));
  const std::string built = read_file(std::string(KV_DATA_DIR) + "/kv.xm");
  EXPECT_TRUE(tool == here) << "kvtool make-data wrote other bytes than the composer gives";
  EXPECT_TRUE(built == here) << "the build's data/kv.xm is not current (build the 'data' target)";
}

// A kv.xm that cannot be replaced (a folder is in the way) fails the run
// with its name before anything is written.
TEST(MusicData, MakeDataReportsAModuleItCannotWrite) {
  TempDir out;
  std::filesystem::create_directories(out.file("data/kv.xm"));
  const ChildResult made = run_program({KVTOOL_PATH, "make-data", out.file("data")});
  EXPECT_EQ(made.status, 1);
  EXPECT_NE(made.err.find("can't write " + out.file("data") + "/kv.xm: it is a folder, not a regular file"),
            std::string::npos)
      << made.err;
  EXPECT_TRUE(std::filesystem::is_directory(out.file("data/kv.xm")));
  std::vector<std::string> left;
  for (const auto& e : std::filesystem::directory_iterator(out.file("data")))
    left.push_back(e.path().filename());
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, std::vector<std::string>{"kv.xm"}) << "refused before anything is written";
}

}  // namespace
