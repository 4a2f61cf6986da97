// The browser platform's calls into the page (web/page.js provides
// Module.kvPage). Kept thin: the page decides how each thing is shown.
mergeInto(LibraryManager.library, {
  kv_page_display_hz: function () {
    return Module.kvPage.displayHz || 0;
  },
  kv_page_screen: function (graphics) {
    Module.kvPage.screen(graphics !== 0);
  },
  kv_page_show: function (rgba, width, height) {
    Module.kvPage.show(HEAPU8.subarray(rgba, rgba + width * height * 4), width, height);
  },
  kv_page_next_frame: function () {
    return Asyncify.handleSleep(function (wakeUp) {
      Module.kvPage.nextFrame(wakeUp);
    });
  },
  kv_page_yield: function () {
    return Asyncify.handleSleep(function (wakeUp) {
      setTimeout(function () {
        Module.kvPage.wake(wakeUp);
      }, 0);
    });
  },
  kv_page_next_key: function () {
    return Module.kvPage.nextKey();
  },
  kv_page_now_ms: function () {
    return performance.now();
  },
  kv_page_audio_open: function (rate) {
    return Module.kvPage.audio.open(rate) ? 1 : 0;
  },
  kv_page_audio_heard: function () {
    return Module.kvPage.audio.heard();
  },
  kv_page_audio_push: function (samples, frames) {
    Module.kvPage.audio.push(HEAP16.slice(samples >> 1, (samples >> 1) + 2 * frames));
  },
  kv_page_audio_pause: function () {
    Module.kvPage.audio.pause();
  },
  kv_page_audio_resume: function () {
    Module.kvPage.audio.resume();
  },
  kv_page_audio_hold: function (held) {
    Module.kvPage.audio.hold(held !== 0);
  },
  kv_page_title: function (title) {
    Module.kvPage.title(UTF8ToString(title));
  },
  kv_page_audio_close: function () {
    Module.kvPage.audio.close();
  },
  kv_page_report: function (line) {
    Module.kvPage.report(UTF8ToString(line));
  },
});
