// The page around the show: its screen (the text console or the canvas, a
// 4:3 box on a black stage, filled or in whole-factor "sharp" steps), the
// download and the click that lets the sound start, keys, fullscreen, the
// player's controls and HUD, the audio sink the sound kit plays into, and
// the determinism mode, ?render=FRAMES with an optional &skip=ORDER:ROW.
// A link #t=ORDER:ROW (and &paused) opens the player there. window.kv tells
// a test what is going on.
"use strict";

const kv = (window.kv = {
  state: "loading", // loading, ready, running, ended
  mode: "play",
  exitStatus: null,
  digests: [],
  readyAt: null, // page clock when program and data are loaded
  clickAt: null, // page clock of the click, and of the first frame after it
  firstFrameAt: null,
  frames: 0,
  displayHz: 0,
  audioKind: "none", // worklet, script (WebAudio) or none (silent)
  mixRate: 0, // the kit's rate in frames a second, from the program once it is in
  scale: "fill", // fill or sharp (S switches)
  loaded: 0, // bytes of program and data downloaded, of `total`
  total: 0,
  position: () => null,
  player: () => null, // the frame on the screen and the player's state
  seekTimes: [], // milliseconds from each seek asked for to its frame shown
  text: () => consoleEl.textContent,
});

const params = new URLSearchParams(location.search);
const args = [];
if (params.has("render")) {
  kv.mode = "render";
  args.push("--render", params.get("render"));
  if (params.has("skip")) args.push("--skip-to", params.get("skip"));
} else {
  // #t=5:0 opens the show at that song position, #t=5:0&paused held there.
  const link = new URLSearchParams(location.hash.slice(1));
  if (link.has("t")) args.push("--start", link.get("t"));
  if (link.has("paused")) args.push("--paused");
  // A link followed on the page itself opens it anew there (the page's own
  // address changes while held are not followed: they fire no hashchange).
  window.addEventListener("hashchange", () => location.reload());
}

const stageEl = document.getElementById("stage");
const screenEl = document.getElementById("screen");
const consoleEl = document.getElementById("console");
const pictureEl = document.getElementById("picture");
const overlayEl = document.getElementById("overlay");
const promptEl = document.getElementById("prompt");
const keysEl = document.getElementById("keys");
const reportEl = document.getElementById("report");
const hudEl = document.getElementById("hud");
const busyEl = document.getElementById("busy");
const controlsEl = document.getElementById("controls");
const playEl = document.getElementById("play");
const positionEl = document.getElementById("position");
const barEl = document.getElementById("bar");
const playedEl = document.getElementById("played");
const chapterNameEl = document.getElementById("chapter-name");
const hudKeyEl = document.getElementById("hudkey");
const picture = pictureEl.getContext("2d", { alpha: false });

// The console: standard output and error, a byte at a time, unbuffered as
// natively (the progress dots appear one by one).
function consoleStream(className) {
  const decoder = new TextDecoder();
  let node = null;
  return (byte) => {
    if (byte === null) return;
    const text = decoder.decode(Uint8Array.of(byte), { stream: true });
    if (!text) return;
    if (!node || !node.isConnected) {
      node = document.createTextNode("");
      if (className) {
        const span = document.createElement("span");
        span.className = className;
        span.append(node);
        consoleEl.append(span);
      } else {
        consoleEl.append(node);
      }
    }
    node.appendData(text);
  };
}
const stdoutByte = consoleStream(null);
const stderrByte = consoleStream("error");

function consoleLine(text) {
  const span = document.createElement("span");
  span.className = "error";
  span.textContent = text + "\n";
  consoleEl.append(span);
}

// The page stops before the program runs: the reason on the text screen.
function pageFailed(text) {
  consoleLine(text);
  overlayEl.hidden = true;
  kv.state = "ended";
  document.title = "korvane (failed)";
}
window.kvPageFailed = (what) => pageFailed("korvane: cannot load " + what + " from the server");

// The runtime ends the program by throwing its ExitStatus through whatever
// called into it last (an animation frame, a timer): that is the end the
// page already handles (onExit), not an error.
const isExit = (e) => e && e.name === "ExitStatus";
function wake(wakeUp) {
  try {
    wakeUp();
  } catch (e) {
    if (!isExit(e)) throw e;
  }
}
window.addEventListener("error", (e) => {
  if (isExit(e.error)) e.preventDefault();
});
window.addEventListener("unhandledrejection", (e) => {
  if (isExit(e.reason)) e.preventDefault();
});

// The screen's box on the stage: the largest 4:3 box ("fill"), or the
// largest that shows the 640x480 modes at a whole factor in device pixels
// ("sharp": every source pixel the same size, in the 320x240 modes too; the
// same box for every mode, so that it does not jump when the show changes
// mode). Fill is smoothed unless its factor happens to be whole, so that no
// row or column comes out wider than its neighbours. The default is sharp
// where its box is at least 3/4 the height of fill's (1080 lines: 960), else
// fill (720 lines: 480 is too small).
const SHARP_ROWS = 480;
function sharpRows(rows, width, height) {
  const dpr = window.devicePixelRatio || 1;
  const k = Math.floor(Math.min((height * dpr) / rows, (width * dpr * 3) / (4 * rows)));
  return k >= 1 ? (rows * k) / dpr : 0;
}
let chosenScale = null;
try {
  chosenScale = localStorage.getItem("korvane.scale");
} catch (e) {
  // No storage (a private window, a file page): the default each time.
}
function layout() {
  const width = stageEl.clientWidth;
  const height = stageEl.clientHeight;
  const fillHeight = Math.min(height, (width * 3) / 4);
  const sharpHeight = sharpRows(SHARP_ROWS, width, height);
  let scale = chosenScale === "sharp" || chosenScale === "fill" ? chosenScale : null;
  if (!scale) scale = sharpHeight >= 0.75 * fillHeight ? "sharp" : "fill";
  if (sharpHeight === 0) scale = "fill";
  kv.scale = scale;
  const boxHeight = scale === "sharp" ? sharpHeight : fillHeight;
  const boxWidth = (boxHeight * 4) / 3;
  // On whole device pixels, so that a sharp picture stays sharp.
  const dpr = window.devicePixelRatio || 1;
  const snap = (v) => Math.floor(v * dpr) / dpr + "px";
  Object.assign(screenEl.style, {
    width: boxWidth + "px",
    height: boxHeight + "px",
    left: snap((width - boxWidth) / 2),
    top: snap((height - boxHeight) / 2),
    right: "auto",
    bottom: "auto",
    margin: "0",
  });
  const factor = (boxHeight * dpr) / pictureEl.height;
  pictureEl.classList.toggle("smooth", scale === "fill" && Math.abs(factor - Math.round(factor)) > 1e-6);
}
window.addEventListener("resize", layout);
document.addEventListener("fullscreenchange", layout);
function switchScale() {
  chosenScale = kv.scale === "sharp" ? "fill" : "sharp";
  try {
    localStorage.setItem("korvane.scale", chosenScale);
  } catch (e) {
    // Remembered for this visit only.
  }
  layout();
}
layout();

// The pointer hides over the stage while the show plays and the mouse is
// still; moving it brings it back for a while.
let idleTimer = 0;
function pointerMoved() {
  stageEl.classList.remove("idle");
  clearTimeout(idleTimer);
  idleTimer = setTimeout(() => stageEl.classList.add("idle"), 2000);
}
stageEl.addEventListener("mousemove", pointerMoved);
// A tap brings the controls back too.
stageEl.addEventListener("pointerdown", pointerMoved);

// The display rate, from the page's animation frames, as a monitor reports
// its refresh rate, rounded to whole Hz. The frames come at the display's
// beats, some missed while the page loads, and a browser gives their times
// coarsened (Chromium to 0.1 ms), so that a single interval at 144 Hz reads
// 6.9 or 7.0 ms, 145 or 143 Hz. The period is the shortest interval that
// two more come near (a lone short one is no beat); each interval that is
// close to a whole number of periods counts as that many, and the rate is
// the periods counted over the time they took, where the grain is lost.
function measureDisplayHz(frames) {
  return new Promise((resolve) => {
    const stamps = [];
    const step = (t) => {
      stamps.push(t);
      if (stamps.length <= frames) return requestAnimationFrame(step);
      const gaps = stamps.slice(1).map((s, i) => s - stamps[i]).filter((g) => g > 0);
      const near = (a, b) => Math.abs(a - b) <= 0.1 * b;
      const beats = gaps.filter((g) => gaps.filter((h) => near(h, g)).length >= 3);
      const period = beats.length ? Math.min(...beats) : 0;
      let periods = 0;
      let time = 0;
      for (const g of gaps) {
        const n = Math.round(g / period);
        if (n >= 1 && Math.abs(g / period - n) < 0.25) {
          periods += n;
          time += g;
        }
      }
      resolve(time > 0 ? Math.round((1000 * periods) / time) : 0);
    };
    requestAnimationFrame(step);
  });
}

// Keys for the show's console (the player's: Space, the arrows, Home, '.',
// ',', Tab, Escape); F and a double-click (fullscreen) and S (the scaling)
// are the monitor's own.
const keys = [];
const KEY = { tab: 9, escape: 27, space: 32, home: 0x147, up: 0x148, left: 0x14b, right: 0x14d, down: 0x150 };
const NAMED_KEYS = {
  Escape: KEY.escape,
  Enter: 13,
  Backspace: 8,
  Tab: KEY.tab,
  Home: KEY.home,
  ArrowUp: KEY.up,
  ArrowLeft: KEY.left,
  ArrowRight: KEY.right,
  ArrowDown: KEY.down,
};
// The keys that ask for a seek: the page times them (kv.seekTimes).
const SEEK_KEYS = new Set([KEY.home, KEY.up, KEY.left, KEY.right, KEY.down, 44]);
function pressKey(code) {
  if (kv.state !== "running" || keys.length >= 64) return;
  if (SEEK_KEYS.has(code)) seekAsked();
  keys.push(code);
}
const PAGE_KEYS = { f: toggleFullscreen, s: switchScale };
function toggleFullscreen() {
  if (document.fullscreenElement) document.exitFullscreen();
  else if (stageEl.requestFullscreen) stageEl.requestFullscreen().catch(() => {});
}
window.addEventListener("keydown", (e) => {
  if (e.ctrlKey || e.altKey || e.metaKey) return;
  const own = PAGE_KEYS[e.key.toLowerCase()];
  if (own) {
    if (!e.repeat) own();
    e.preventDefault();
    return;
  }
  let code = NAMED_KEYS[e.key];
  if (code === undefined && e.key.length === 1 && e.key >= " " && e.key <= "~") code = e.key.charCodeAt(0);
  if (code === undefined) return;
  e.preventDefault();
  pressKey(code);
});
stageEl.addEventListener("dblclick", toggleFullscreen);

// The audio sink: the AudioWorklet in audio-worklet.js, else a
// ScriptProcessorNode on this thread, else none (the kit then plays
// silently at the same pace). Either way it reports which stream frame it
// played at which context frame; from that and the context's output
// timestamp the page knows the stream frame heard now.
const sink = {
  ctx: null,
  node: null,
  ring: null, // the script processor's queue
  pushed: 0,
  played: 0,
  flowing: false,
  anchor: null, // {stream, frame}
  lastHeard: 0,
  holding: false, // the sink holds its queue
  holdTimer: 0, // a hold on its way to the sink

  // Called in the click's handler, where a browser lets sound start.
  start() {
    const Context = window.AudioContext || window.webkitAudioContext;
    if (!Context) return Promise.resolve();
    try {
      this.ctx = new Context({ sampleRate: kv.mixRate, latencyHint: "interactive" });
    } catch (e) {
      return Promise.resolve();
    }
    const worklet = this.ctx.audioWorklet
      ? this.ctx.audioWorklet.addModule("audio-worklet.js").then(() => {
          this.node = new AudioWorkletNode(this.ctx, "kv-sink", {
            numberOfInputs: 0,
            numberOfOutputs: 1,
            outputChannelCount: [2],
          });
          this.node.port.onmessage = (e) => this.anchored(e.data);
          kv.audioKind = "worklet";
        })
      : Promise.reject(new Error("no AudioWorklet"));
    return worklet
      .catch(() => {
        // No worklet (a page served without a secure context): the older node.
        // It plays on this thread, so a busy page still starves it.
        this.ring = new KvRing(KV_RING_SECONDS * this.ctx.sampleRate);
        this.node = this.ctx.createScriptProcessor(2048, 0, 2);
        this.node.onaudioprocess = (e) => this.fill(e);
        kv.audioKind = "script";
      })
      .then(() => this.node.connect(this.ctx.destination))
      .catch(() => {
        this.ctx = null;
        kv.audioKind = "none";
      });
  },

  anchored(anchor) {
    this.anchor = anchor;
    if (kv.module) kv.module._kv_web_audio_pump();
  },

  fill(e) {
    const left = e.outputBuffer.getChannelData(0);
    const right = e.outputBuffer.getChannelData(1);
    const before = this.played;
    const i = this.holding ? 0 : this.ring.play(left, right);
    left.fill(0, i);
    right.fill(0, i);
    this.played += i;
    if (i > 0) this.anchor = { stream: before, frame: Math.round(e.playbackTime * this.ctx.sampleRate) };
    if (kv.module) kv.module._kv_web_audio_pump();
  },

  open(rate) {
    return this.ctx !== null && this.node !== null && this.ctx.sampleRate === rate;
  },

  // The context frame at the listener's ear now.
  outputFrame() {
    const ctx = this.ctx;
    let t = ctx.currentTime - (ctx.outputLatency || ctx.baseLatency || 0);
    if (ctx.getOutputTimestamp) {
      const ts = ctx.getOutputTimestamp();
      if (ts.performanceTime > 0) t = ts.contextTime + (performance.now() - ts.performanceTime) / 1000;
    }
    return t * ctx.sampleRate;
  },

  // The delay from the context to the listener, in milliseconds: the
  // context's own figures (its processing and the output device's), else
  // the lag of its output timestamp behind its clock; -1 without a context.
  // That, not the queue mixed ahead of the sink, is what a seek's first
  // sound waits for: a seek drops the queue.
  latencyMs() {
    const ctx = this.ctx;
    if (!ctx) return -1;
    if (ctx.outputLatency > 0) return 1000 * ((ctx.baseLatency || 0) + ctx.outputLatency);
    if (ctx.getOutputTimestamp) {
      const ts = ctx.getOutputTimestamp();
      if (ts.performanceTime > 0)
        return 1000 * Math.max(0, ctx.currentTime - ts.contextTime - (performance.now() - ts.performanceTime) / 1000);
    }
    return 1000 * (ctx.baseLatency || 0);
  },

  heard() {
    if (!this.anchor || this.holding) return this.lastHeard;
    let h = Math.floor(this.anchor.stream + (this.outputFrame() - this.anchor.frame));
    h = Math.max(this.lastHeard, Math.min(h, this.pushed));
    this.lastHeard = h;
    return h;
  },

  push(pcm) {
    this.pushed += pcm.length >> 1;
    if (this.node.port) this.node.port.postMessage(pcm, [pcm.buffer]);
    else this.ring.write(pcm);
  },

  resume() {
    this.pause();
    this.ctx.resume();
  },

  // A held sink plays silence and keeps its queue, its clock standing; let
  // go, it plays on from the frame after the last one heard, and the first
  // block it plays sets the new anchor. The hold reaches the sink once the
  // program hands the page its event loop back: a pause let go before then
  // (the seek pass holds the play for a moment as it begins) never stops
  // the sound, and the anchor stays good.
  hold(held) {
    if (held && !this.holding && !this.holdTimer) {
      this.holdTimer = setTimeout(() => {
        this.holdTimer = 0;
        this.holding = true;
        if (this.node.port) this.node.port.postMessage({ hold: true });
      }, 0);
    } else if (!held && this.holdTimer) {
      clearTimeout(this.holdTimer);
      this.holdTimer = 0;
    } else if (!held && this.holding) {
      this.holding = false;
      this.anchor = null;
      if (this.node.port) this.node.port.postMessage({ hold: false });
    }
  },

  pause() {
    clearTimeout(this.holdTimer);
    this.holdTimer = 0;
    this.holding = false;
    this.pushed = this.played = this.lastHeard = 0;
    if (this.ring) this.ring.clear();
    this.anchor = null;
    if (this.node.port) this.node.port.postMessage({ reset: true });
  },

  close() {
    this.pause();
    this.node.disconnect();
    this.ctx.close();
  },
};

// What the program calls (src/platform/web/page_glue.js).
const kvPage = {
  displayHz: 0,
  screen(graphics, keepText = false) {
    pictureEl.style.display = graphics ? "block" : "none";
    consoleEl.style.display = graphics ? "none" : "block";
    stageEl.classList.toggle("running", graphics && kv.state === "running");
    // Back in text mode the screen starts empty, as after a real mode set.
    if (!graphics && !keepText) consoleEl.textContent = "";
  },
  show(rgba, width, height) {
    if (pictureEl.width !== width || pictureEl.height !== height) {
      pictureEl.width = width;
      pictureEl.height = height;
      layout();
    }
    const pixels = new Uint8ClampedArray(rgba.buffer, rgba.byteOffset, width * height * 4);
    picture.putImageData(new ImageData(pixels, width, height), 0, 0);
    if (kv.frames++ === 0) kv.firstFrameAt = performance.now();
    player.shown();
  },
  title(text) {
    if (kv.state === "running") document.title = text;
  },
  nextFrame(wakeUp) {
    requestAnimationFrame(() => wake(wakeUp));
  },
  wake,
  nextKey() {
    return keys.length > 0 ? keys.shift() : -1;
  },
  audio: sink,
  report(line) {
    kv.digests.push(line);
    reportEl.textContent += line + "\n";
    console.log("digest " + line);
  },
};

// The player: the controls (play/pause, the position, a seek bar over the
// song with the timeline's scenes as chapters, the HUD and fullscreen), the
// HUD's lines over the picture, the busy sign, the address while held and
// the time each seek takes to show its frame.
const player = {
  module: null,
  map: null, // {orders: [[order, rows]], starts: rows before each order, total, chapters}
  fpsFrames: 0,
  fpsSince: 0,
  fps: 0,
  seekSince: null, // page clock of the first seek asked for since the last landing
  landings: 0,

  start(module) {
    this.module = module;
    this.landings = module._kv_web_landings();
    const tick = () => {
      // The controls belong to the picture: not over the text screen of
      // the loading and the end.
      controlsEl.hidden = kv.state !== "running" || pictureEl.style.display !== "block";
      if (controlsEl.hidden) hudEl.hidden = busyEl.hidden = true;
      if (kv.state !== "running") return;
      if (!controlsEl.hidden) this.update();
      requestAnimationFrame(tick);
    };
    requestAnimationFrame(tick);
  },

  // The song's map, once the show has its module: order lengths and chapters.
  readMap() {
    const text = this.module.UTF8ToString(this.module._kv_web_song_map());
    if (!text) return null;
    const map = { starts: [], rows: [], total: 0, chapters: [] };
    for (const line of text.trim().split("\n")) {
      const f = line.split(" ");
      if (f[0] === "@") {
        map.chapters.push({ order: +f[1], row: +f[2], name: f.slice(3).join(" ") });
      } else {
        map.starts.push(map.total);
        map.rows.push(+f[1]);
        map.total += +f[1];
      }
    }
    map.orders = map.rows.length;
    return map.total > 0 ? map : null;
  },

  // A song position as a fraction of the bar, and back.
  fraction(order, row) {
    const m = this.map;
    if (order >= m.orders) return 1;
    return Math.min(1, (m.starts[order] + Math.min(row, m.rows[order])) / m.total);
  },
  positionAt(fraction) {
    const m = this.map;
    const at = Math.max(0, Math.min(m.total - 1, Math.floor(fraction * m.total)));
    let order = 0;
    while (order + 1 < m.orders && m.starts[order + 1] <= at) ++order;
    return { order, row: at - m.starts[order] };
  },

  buildBar() {
    this.map = this.readMap();
    if (!this.map) return;
    for (const c of this.map.chapters) {
      const b = document.createElement("button");
      b.className = "chapter";
      b.title = c.name + " " + pad(c.order) + ":" + pad(c.row);
      b.dataset.order = c.order;
      b.dataset.row = c.row;
      b.style.left = 100 * this.fraction(c.order, c.row) + "%";
      b.addEventListener("pointerdown", (e) => e.stopPropagation());
      b.addEventListener("click", (e) => {
        e.stopPropagation();
        this.seek(c.order, c.row);
      });
      b.addEventListener("pointerenter", () => this.nameChapter(c));
      b.addEventListener("pointerleave", () => this.nameChapter(null));
      barEl.append(b);
    }
  },

  nameChapter(c) {
    chapterNameEl.textContent = c ? c.name + " " + pad(c.order) + ":" + pad(c.row) : "";
    if (c) chapterNameEl.style.left = 100 * this.fraction(c.order, c.row) + "%";
  },

  seek(order, row) {
    if (kv.state !== "running") return;
    seekAsked();
    this.module._kv_web_seek(order, row);
  },

  // After every frame shown: the frame rate, and a seek's time once its
  // frame is on the screen.
  shown() {
    if (!this.module) return;
    const now = performance.now();
    if (this.fpsFrames++ === 0) this.fpsSince = now;
    if (now - this.fpsSince >= 500) {
      this.fps = (1000 * (this.fpsFrames - 1)) / (now - this.fpsSince);
      this.fpsFrames = 1;
      this.fpsSince = now;
    }
    const landings = this.module._kv_web_landings();
    if (landings !== this.landings) {
      this.landings = landings;
      if (this.seekSince !== null && !(this.module._kv_web_player_flags() & 4)) {
        kv.seekTimes.push(now - this.seekSince);
        this.seekSince = null;
      }
    }
  },

  update() {
    const m = this.module;
    if (!this.map) this.buildBar();
    const p = m._kv_web_shown_position();
    const order = p >> 8;
    const row = p & 255;
    const flags = m._kv_web_player_flags();
    const held = (flags & 3) !== 0;
    positionEl.textContent = pad(order) + ":" + pad(row);
    playEl.textContent = held ? "\u25B6" : "\u275A\u275A";
    playEl.title = held ? "play (Space)" : "pause (Space)";
    if (this.map) playedEl.style.width = 100 * this.fraction(order, row) + "%";
    stageEl.classList.toggle("held", held);
    busyEl.hidden = (flags & 4) === 0;
    hudKeyEl.setAttribute("aria-pressed", flags & 8 ? "true" : "false");
    hudEl.hidden = (flags & 8) === 0;
    if (flags & 8) hudEl.textContent = m.UTF8ToString(m._kv_web_hud(this.fps, sink.latencyMs())).trimEnd();
    // Held, the address names the frame on the screen, to be shared;
    // playing, a held moment's address would be stale: the page's own.
    if ((flags & 4) === 0) {
      const hash = flags & 1 ? "#t=" + order + ":" + row + "&paused" : "";
      if (hash && location.hash !== hash) history.replaceState(null, "", hash);
      if (!hash && location.hash.endsWith("&paused"))
        history.replaceState(null, "", location.pathname + location.search);
    }
  },
};
const pad = (n) => String(n).padStart(2, "0");
function seekAsked() {
  if (player.seekSince === null) player.seekSince = performance.now();
}

playEl.addEventListener("click", () => pressKey(KEY.space));
hudKeyEl.addEventListener("click", () => pressKey(KEY.tab));
document.getElementById("fullkey").addEventListener("click", toggleFullscreen);
for (const el of [playEl, hudKeyEl, document.getElementById("fullkey")]) {
  // A button is not a key target: Space and Tab stay the player's.
  el.addEventListener("keydown", (e) => e.preventDefault());
  el.addEventListener("dblclick", (e) => e.stopPropagation());
}
controlsEl.addEventListener("dblclick", (e) => e.stopPropagation());
// A control clicked keeps no focus: Space and Tab stay the player's keys
// rather than pressing it again or moving to the next one.
controlsEl.addEventListener("click", () => {
  if (controlsEl.contains(document.activeElement)) document.activeElement.blur();
});
// The bar: a click or a tap seeks to the row under it, dragging follows
// (each move asks again; the player carries out the latest).
let barDrag = false;
function barSeek(e) {
  if (!player.map) return;
  const r = barEl.getBoundingClientRect();
  const at = player.positionAt((e.clientX - r.left) / r.width);
  player.seek(at.order, at.row);
}
barEl.addEventListener("pointerdown", (e) => {
  barDrag = true;
  barEl.setPointerCapture(e.pointerId);
  barSeek(e);
});
barEl.addEventListener("pointermove", (e) => {
  if (barDrag) barSeek(e);
});
barEl.addEventListener("pointerup", () => (barDrag = false));
barEl.addEventListener("pointercancel", () => (barDrag = false));

// The downloads, with their progress. A total comes from the build's
// sizes.json (a server may send a file compressed, and then its length is
// not what arrives), else from the response's length.
const progress = { sizes: {}, loaded: {} };
function showProgress() {
  kv.loaded = Object.values(progress.loaded).reduce((a, b) => a + b, 0);
  kv.total = Object.values(progress.sizes).reduce((a, b) => a + b, 0);
  if (kv.state !== "loading") return;
  const mb = (n) => (n / 1048576).toFixed(1);
  const done = kv.total > 0 ? Math.min(99, Math.floor((100 * kv.loaded) / kv.total)) + "%, " : "";
  setPrompt("loading\u2026 " + done + mb(kv.loaded) + (kv.total > 0 ? " of " + mb(kv.total) : "") + " MB");
}
async function download(name) {
  const r = await fetch(name);
  if (!r.ok) return null;
  const length = Number(r.headers.get("Content-Length")) || 0;
  if (!progress.sizes[name] && length > 0 && !r.headers.get("Content-Encoding")) progress.sizes[name] = length;
  if (!r.body || !r.body.getReader) return new Uint8Array(await r.arrayBuffer());
  const reader = r.body.getReader();
  const parts = [];
  let got = 0;
  for (;;) {
    const { done, value } = await reader.read();
    if (done) break;
    parts.push(value);
    got += value.length;
    progress.loaded[name] = got;
    showProgress();
  }
  const bytes = new Uint8Array(got);
  let at = 0;
  for (const part of parts) {
    bytes.set(part, at);
    at += part.length;
  }
  return bytes;
}
function fetchData(name) {
  // A file that cannot be fetched is left out: the show then fails on it
  // with its own message, as it does natively on a missing file.
  return download(name).catch(() => null);
}

function setPrompt(text) {
  promptEl.textContent = text;
}
const touch = window.matchMedia && window.matchMedia("(pointer: coarse)").matches;
const startWord = touch ? "tap to start" : "click to start";
keysEl.textContent = touch
  ? "tap: controls \u00b7 double-tap: fullscreen"
  : "Space: pause \u00b7 \u2190 \u2192: order \u00b7 \u2191 \u2193: 16 rows \u00b7 Home \u00b7 . ,: a frame \u00b7 " +
    "Tab: HUD \u00b7 F or double-click: fullscreen \u00b7 S: sharp or fill \u00b7 Esc: end";

function run(module) {
  kv.state = "running";
  kv.module = module;
  stageEl.classList.toggle("running", pictureEl.style.display === "block");
  pointerMoved();
  kv.position = () => {
    if (kv.state !== "running") return null;
    const p = module._kv_web_song_position();
    return { order: p >> 8, row: p & 255, heard: module._kv_web_audio_frames_heard() };
  };
  kv.player = () => {
    if (kv.state !== "running") return null;
    const p = module._kv_web_shown_position();
    const flags = module._kv_web_player_flags();
    return {
      order: p >> 8,
      row: p & 255,
      frame: module._kv_web_shown_frame(),
      paused: (flags & 1) !== 0,
      atEnd: (flags & 2) !== 0,
      busy: (flags & 4) !== 0,
      hud: (flags & 8) !== 0,
      landings: module._kv_web_landings(),
    };
  };
  if (kv.mode === "play") player.start(module);
  // Between frames (a hidden tab gets no animation frames) the sound goes on.
  const pump = setInterval(() => {
    if (kv.state === "running") module._kv_web_audio_pump();
  }, 20);
  kv.stopPump = () => clearInterval(pump);
  try {
    module.callMain(args);
  } catch (e) {
    if (!isExit(e)) throw e;
  }
}

function ended(status) {
  // A failure leaves its message on the text screen, where natively the
  // terminal shows it once the window has closed.
  if (status !== 0) kvPage.screen(false, true);
  kv.exitStatus = status;
  kv.state = "ended";
  stageEl.classList.remove("running");
  if (kv.stopPump) kv.stopPump();
  document.title = status === 0 ? "korvane (ended)" : "korvane (failed)";
}

window.kvPageStart = () => {
  if (location.protocol === "file:") {
    pageFailed(
      "korvane: the page cannot run from a file: a browser fetches nothing for a page opened " +
        "from disk. Serve the folder instead: `make web-serve` in the source tree, then open " +
        "http://127.0.0.1:8000/ (any static web server will do).",
    );
    return;
  }
  overlayEl.hidden = kv.mode === "render";
  overlayEl.classList.add("waiting");
  setPrompt("loading\u2026");
  // The program, the data and the display rate come in side by side; the
  // program's own code is fetched here too, for its progress.
  const hz = measureDisplayHz(36).then((displayHz) => (kv.displayHz = kvPage.displayHz = displayHz));
  const sizes = fetch("sizes.json")
    .then((r) => (r.ok ? r.json() : {}))
    .catch(() => ({}))
    .then((s) => {
      for (const name of ["korvane.wasm", "kv.dat", "kv.xm"]) if (s[name] > 0) progress.sizes[name] = s[name];
      showProgress();
    });
  const wasm = sizes.then(() => fetchData("korvane.wasm"));
  const dat = sizes.then(() => fetchData("kv.dat"));
  const xm = sizes.then(() => fetchData("kv.xm"));
  // The program compiles while the data still comes in.
  const program = wasm.then((binary) => {
    if (!binary) throw new Error("korvane.wasm");
    return createKorvane({
      kvPage,
      // The program's name in its messages, as natively.
      thisProgram: "korvane",
      wasmBinary: binary,
      stdin: () => null,
      stdout: stdoutByte,
      stderr: stderrByte,
      onExit: ended,
      onAbort: (what) => {
        consoleLine("korvane: stopped by an internal error: " + what);
        ended(-1);
      },
    });
  });
  const ready = Promise.all([program, dat, xm, hz]).then(([m, datBytes, xmBytes]) => {
    m.FS.mkdir("/show");
    if (datBytes) m.FS.writeFile("/show/kv.dat", datBytes);
    if (xmBytes) m.FS.writeFile("/show/kv.xm", xmBytes);
    m.FS.chdir("/show");
    kv.mixRate = m._kv_web_mix_rate();
    if (kv.state === "loading") kv.state = "ready";
    kv.readyAt = performance.now();
    // Without its data the show can only fail: it does so at once, with its
    // own message, and nothing offers to start it.
    return { m, complete: datBytes !== null && xmBytes !== null };
  });
  const failed = (e) => pageFailed(
    e instanceof Error && e.message === "korvane.wasm"
      ? "korvane: cannot load korvane.wasm from the server"
      : "korvane: cannot start: " + e,
  );

  if (kv.mode === "render") {
    ready.then(({ m }) => run(m), failed);
    return;
  }
  ready.then(({ m, complete }) => {
    if (!complete) {
      overlayEl.hidden = true;
      run(m);
      return;
    }
    overlayEl.classList.remove("waiting");
    setPrompt(startWord);
  }, failed);
  // The click (anywhere on the stage, the black bars too) lets the sound
  // start; it counts once the program is in.
  const start = () => {
    if (kv.state !== "ready") return;
    overlayEl.removeEventListener("click", start);
    kv.clickAt = performance.now();
    overlayEl.hidden = true;
    Promise.all([ready, sink.start()]).then(([{ m }]) => run(m));
  };
  overlayEl.addEventListener("click", start);
};
