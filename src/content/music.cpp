// Puts the default music together: the synthesised instruments, the score's
// patterns in order, speed and tempo, and encodes it as kv.xm.
#include "content/music.h"

#include "content/score.h"

bool music_song(XmSong* song, std::string* error) {
  XmSong s;
  s.name = "korvane";
  s.channels = MUSIC_CHANNELS;
  s.speed = MUSIC_SPEED;
  s.bpm = MUSIC_BPM;
  s.restart = 0;
  s.linear_frequencies = true;
  for (const ScorePattern& p : score_patterns) {
    XmPattern pattern;
    if (!score_pattern(p, &pattern, error)) return false;
    s.patterns.push_back(std::move(pattern));
  }
  for (int order : score_orders) s.orders.push_back(static_cast<uint8_t>(order));
  s.instruments = music_instruments();
  *song = std::move(s);
  return true;
}

bool music_module(std::vector<uint8_t>* bytes, std::string* error) {
  XmSong song;
  if (!music_song(&song, error)) return false;
  std::string why;
  if (!xm_encode(song, *bytes, &why)) {
    *error = "cannot encode the music: " + why;
    return false;
  }
  return true;
}
