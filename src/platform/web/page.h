// What the browser platform asks of the page that hosts it: the calls into
// web/page.js through the JavaScript library page_glue.js.
#pragma once

#include <cstdint>

extern "C" {
// The page's display rate measured from its animation frames (0: unknown).
double kv_page_display_hz();
// The screen switches between the text area (0) and the canvas (1).
void kv_page_screen(int graphics);
// Draws width x height RGBA pixels into the canvas.
void kv_page_show(const uint8_t* rgba, int width, int height);
// Sleeps until the page's next animation frame, the browser's vsync.
void kv_page_next_frame();
// Returns to the page's event loop for a moment, so that it stays responsive.
void kv_page_yield();
// The next key the page took (a console key code), or -1.
int kv_page_next_key();
// Milliseconds of the page's monotonic clock.
double kv_page_now_ms();
// WebAudio: opens the page's audio sink for stereo at `rate` (1) or says
// there is none (0); the frames it has played to the listener so far; queues
// interleaved int16 frames after the ones queued before; stops (dropping
// what is queued) and starts again; holds the queue (1: the sink plays
// silence and its clock stands) or lets it play on (0); lets the sink go.
int kv_page_audio_open(int32_t rate);
double kv_page_audio_heard();
void kv_page_audio_push(const int16_t* samples, int32_t frames);
void kv_page_audio_pause();
void kv_page_audio_resume();
void kv_page_audio_hold(int held);
void kv_page_audio_close();
// The tab's title.
void kv_page_title(const char* title);
// A line for the page's report (the digests of the determinism mode).
void kv_page_report(const char* line);
}

// How often an offscreen run has handed the page its event loop: a time
// measured across a hand-over is the page's, not the show's.
int64_t monitor_web_offscreen_yields();

// Brings the kit's audio output up to date with the clock: mixes what the
// audio sink (or the silent device) needs next and publishes the position of
// what is heard now. The monitor calls it around every frame; the page calls
// it between frames as kv_web_audio_pump.
void audio_web_pump();
