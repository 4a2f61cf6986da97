// The score of kv.xm, in A minor at 120 BPM. The show flashes on the
// groove's kick and snare hits, so those rows never move.
#include "content/score.h"

namespace {

const ScoreChord kChords[] = {
    {"Am", "a1", {"a3", "c4", "e4"}}, {"F", "f1", {"a3", "c4", "f4"}},  {"C", "c2", {"g3", "c4", "e4"}},
    {"G", "g1", {"g3", "b3", "d4"}},  {"Dm", "d2", {"a3", "d4", "f4"}}, {"E", "e1", {"g#3", "b3", "e4"}},
    {"Em", "e1", {"g3", "b3", "e4"}},
};

// The groove's drums. The show flashes light on rows 0 6 10 11 16 22 28 32
// 38 44 48 54 60 (a kick or a snare alone) and strong on 4 12 20 36 52 61
// (kick, snare and clap together, with the crash on 61).
#define GROOVE_KICK "x...X.x...xxX... x...X.x......... x...X.x......... x...X.x......X.."
#define GROOVE_SNARE "....X.......X... ....X.......x... ....X.......x... ....X.......xX.."
#define GROOVE_CLAP "....X.......X... ....X........... ....X........... ....X........X.."
#define GROOVE_CRASH "................ ................ ................ .............C.."

#define BAR_REST ". . . . . . . . . . . . . . . ."
#define BASS_HOLD "1 . . . . . . . . . . . . . . ."
#define BASS_RIFF_A "1 . . 1 . . 8 . . . 1 8 . . 5 ."
#define BASS_RIFF_B "1 . . 1 . . 1 . . 1 . . 8 . 5 ."
#define BASS_RIFF_C "1 . 1 . . 8 . 1 . . 1 8 . 5 . 8"
#define BASS_PUMP "1 . 1 . 1 . 1 . 1 . 1 . 1 . 1 ."
#define PADS_EVERY_BAR "x............... x............... x............... x..............."
#define ARP_UP_DOWN "0123432101234321 0123432101234321 0123432101234321 0123432101234321"
#define ARP_EIGHTHS "0.2.1.3.0.2.1.3. 0.2.1.3.0.2.1.3. 0.2.1.3.0.2.1.3. 0.2.1.3.0.2.1.3."

}  // namespace

const ScorePattern score_patterns[SCORE_PATTERN_COUNT] = {
    // 0: out of the dark. A boom opens the picture; a riser peaks on a soft
    // crash as it closes again at row 56.
    {.name = "intro: opening",
     .chords = "Am Am F F",
     .toms = "B............... ................ ................ ................",
     .crash = "................ ................ ................ ........c.......",
     .sweep = "................ ................ ........S>>>>>>> >>>>>>>><<<<<<<<",
     .pads = "x............... ................ x............... ................",
     .arp = "0...2...3...2... 0...2...3...4... 0...2...3...2... 0...1...2...3...",
     .pad_volume = 24,
     .arp_volume = 16},

    // 1: the picture reopens on a second boom; bass and hats creep in under
    // a long riser, a snare roll hands over to the beat.
    {.name = "intro: reopening",
     .chords = "C G Dm E",
     .hats = "................ ................ g...g...g...g... g.g.g.g.g.g.g.g.",
     .toms = "B............... ................ ................ ................",
     .sweep = "................ ................ S>>>>>>>>>>>>>>> >>>>>>>>>>>>>>>>",
     .bass = BASS_HOLD " | " BASS_HOLD " | " BASS_HOLD " | " BASS_HOLD,
     .pads = PADS_EVERY_BAR,
     .arp = "0.1.2.1.0.1.2.1. 0.1.2.1.0.1.2.1. 0.1.2.3.0.1.2.3. 0.1.2.3.4.3.2.1.",
     .bass_volume = 32},

    // 2: the beat starts with a crash: four on the floor, claps on two and
    // four, open hats on the offbeats in the last bar.
    {.name = "beat",
     .chords = "Am F C G",
     .kick = "X...x...x...x... x...x...x...x... x...x...x...x... x...x...x...x...",
     .snare = "................ ................ ................ ..........g.g.ox",
     .clap = "....x.......x... ....x.......x... ....x.......x... ....x.......x...",
     .hats = "..x...x...x...x. ..x...x...x...x. ..x.g.x.g.x.g.x. ..O...O...O...O.",
     .crash = "C............... ................ ................ ................",
     .sweep = "^............... ................ ................ ................",
     .bass = BASS_RIFF_B " | " BASS_RIFF_B " | " BASS_RIFF_B " | " BASS_RIFF_B,
     .pads = PADS_EVERY_BAR,
     .arp = ARP_EIGHTHS},

    // 3: the build. A riser and a snare roll climb over F and G to E, then
    // the band stabs together on the flashes.
    {.name = "build",
     .chords = "F G E E",
     .kick = "x...x...x...x... x...x...x...x... x...x...x...x.X. x...X.x......X.X",
     .snare = "................ ....x.......x... g.g.o.o.xxxX..X. ....X.......xX.X",
     .clap = "................ ................ ..............X. ....X........X.X",
     .hats = "..x...x...x...x. x.x.x.x.x.x.x.x. xxxxxxxxxxxx.... ................",
     .crash = "................ ................ ..............C. ...............C",
     .sweep = "................ S>>>>>>>>>>>>>>> >>>>>>>>>>>>^... ................",
     .bass = BASS_PUMP " | " BASS_PUMP " | 1 . 1 . 1 . 1 . 1 1 1 1 1 . 8 . | 1 . . . 8 . 1 . . . . . 1 8 . 8",
     .pads = "x............... x............... x............... ................",
     .arp = "0123012301230123 1234123412341234 ................ ................"},

    // 4: the groove, drums, bass and chords alone.
    {.name = "groove: chords",
     .chords = "Am F C G",
     .kick = GROOVE_KICK,
     .snare = GROOVE_SNARE,
     .clap = GROOVE_CLAP,
     .hats = "x.x.x.x.x.x.x.O. x.x.x.x.x.x.x.O. x.x.x.x.x.x.x.O. x.x.x.x.x.x.x...",
     .crash = GROOVE_CRASH,
     .bass = BASS_RIFF_A " | " BASS_RIFF_A " | " BASS_RIFF_A " | " BASS_RIFF_A,
     .pads = PADS_EVERY_BAR,
     .arp = ARP_UP_DOWN},

    // 5: the lead's tune, answered by its echo.
    {.name = "groove: tune",
     .chords = "Am F C G",
     .kick = GROOVE_KICK,
     .snare = GROOVE_SNARE,
     .clap = GROOVE_CLAP,
     .hats = "x.xgx.xgx.xgx.O. x.xgx.xgx.xgx.O. x.xgx.xgx.xgx.O. x.xgx.xgx.xgx...",
     .crash = GROOVE_CRASH,
     .bass = BASS_RIFF_A " | " BASS_RIFF_A " | " BASS_RIFF_A " | " BASS_RIFF_A,
     .pads = PADS_EVERY_BAR,
     .arp = ARP_EIGHTHS,
     .lead = "e5 . . . . . a4 . c5 . . e5 . . d5 . | c5 . . . . . a4 . f4 . . a4 . . c5 . | "
             "g5 . . . . . e5 . g5 . . c6 . . b5 . | g5 . . . . . d5 . b4 . . . d5 . ^ ."},

    // 6: the turn to D minor, long lead notes, ghost snares and a tom fill.
    {.name = "groove: turn",
     .chords = "Dm Am F E",
     .kick = GROOVE_KICK,
     .snare = "....X..g....X..g ....X.......x..g ....X..g....x... ....X.......xX..",
     .clap = GROOVE_CLAP,
     .hats = "x.xgx.xgx.xgx.O. x.xgx.xgx.xgx.O. x.xgx.xgx.xgx.O. x.xgx.xg........",
     .toms = "................ ................ ................ ........hhml....",
     .crash = GROOVE_CRASH,
     .bass = BASS_RIFF_C " | " BASS_RIFF_C " | " BASS_RIFF_C " | " BASS_RIFF_C,
     .pads = PADS_EVERY_BAR,
     .arp = ARP_UP_DOWN,
     .lead = "f5 . . . . . . . . . . . e5 . d5 . | e5 . . . . . . . . . . . c5 . . . | "
             "a5 . . . . . . . . . . . g5 . f5 . | g#5 . . . . . . . . . . . ^ . . ."},

    // 7: the tune an octave up over F G Em Am, sixteenth hats.
    {.name = "groove: lift",
     .chords = "F G Em Am",
     .kick = GROOVE_KICK,
     .snare = "....X..g....X... ....X..g....x... ....X..g....x..g ....X..g....xX..",
     .clap = GROOVE_CLAP,
     .hats = "xgxgxgxgxgxgxgOg xgxgxgxgxgxgxgOg xgxgxgxgxgxgxgOg xgxgxgxgxgxgxg..",
     .crash = GROOVE_CRASH,
     .bass = BASS_RIFF_A " | " BASS_RIFF_A " | " BASS_RIFF_A " | " BASS_RIFF_A,
     .pads = PADS_EVERY_BAR,
     .arp = ARP_EIGHTHS,
     .lead = "c6 . . . . . a5 . f5 . . a5 . . c6 . | b5 . . . . . g5 . d5 . . g5 . . b5 . | "
             "b5 . . . . . g5 . e5 . . g5 . . b5 . | c6 . . . . . b5 . a5 . . . e5 . ^ ."},

    // 8: everything at once, the lead's high answer.
    {.name = "groove: peak",
     .chords = "Am F C G",
     .kick = GROOVE_KICK,
     .snare = "....X..g....X..g ....X..g....x..g ....X..g....x..g ....X..g....xX..",
     .clap = GROOVE_CLAP,
     .hats = "xgxgxgxgxgxgxgOg xgxgxgxgxgxgxgOg xgxgxgxgxgxgxgOg xgxgxgxgxgxgxg..",
     .crash = GROOVE_CRASH,
     .bass = BASS_RIFF_C " | " BASS_RIFF_C " | " BASS_RIFF_A " | " BASS_RIFF_A,
     .pads = PADS_EVERY_BAR,
     .arp = ARP_UP_DOWN,
     .lead = "a5 . . . e5 . a5 . c6 . . b5 . . a5 . | a5 . . . f5 . a5 . c6 . . a5 . . f5 . | "
             "g5 . . . e5 . g5 . c6 . . d6 . . e6 . | d6 . . . b5 . . . g5 . . . d5 . ^ ."},

    // 9: the close. The groove up to row 44, four hits together on E and a
    // tom roll down into the last chord.
    {.name = "closing roll",
     .chords = "F G Am E",
     .kick = "x...X.x...xxX... x...X.x......... x...X.x......... X.X.X.X.........",
     .snare = "....X.......X... ....X.......x... ....X.......x... X.X.X.X..ooxxxXX",
     .clap = "....X.......X... ....X........... ....X........... X.X.X.X.........",
     .hats = "x.xgx.xgx.xgx.O. x.xgx.xgx.xgx.O. x.xgx.xgx.xgx... ................",
     .toms = "................ ................ ................ .........HHMMLLL",
     .crash = "................ ................ ................ C...............",
     .bass = BASS_RIFF_A " | " BASS_RIFF_A " | " BASS_RIFF_A " | 1 . 1 . 1 . 1 ^ . . . . . . . .",
     .pads = PADS_EVERY_BAR,
     .arp = "0123432101234321 0123432101234321 0123432101234321 ................",
     .lead = "a5 . . . . . c6 . . . . a5 . . f5 . | g5 . . . . . b5 . . . . d6 . . b5 . | "
             "c6 . . . . . . . . . . . ^ . . . | b5 . . . . . . . ^ . . . . . . ."},

    // 10: the last chord rings out with a crash and a boom; the heartbeat
    // slows and everything fades while the picture closes.
    {.name = "outro",
     .chords = "Am Am Am Am",
     .kick = "X............... o............... g............... ................",
     .toms = "B............... ................ ................ ................",
     .crash = "C............... ................ ................ ................",
     .bass = BASS_HOLD " | " BAR_REST " | ^ . . . . . . . . . . . . . . . | " BAR_REST,
     .pads = "x............... ................ ........^....... ................",
     .arp = "0...2...3...4... 3...2...1...0... ................ ................",
     .lead = "a5 . . . . . . . . . . . . . . . | ^ . . . . . . . . . . . . . . . | " BAR_REST " | " BAR_REST,
     .arp_volume = 14},

    // 11: a short silence to end on; the show stops as it begins.
    {.name = "end",
     .rows = 16,
     .chords = "Am",
     .bass = "^ . . . . . . . . . . . . . . .",
     .pads = "^...............",
     .lead = "^ . . . . . . . . . . . . . . ."},
};

const int score_orders[SCORE_ORDER_COUNT] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};

const ScoreChord* score_chord(std::string_view name) {
  for (const ScoreChord& c : kChords)
    if (name == c.name) return &c;
  return nullptr;
}
