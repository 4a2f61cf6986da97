// The page around the show: its screen (the text console or the canvas),
// the click that lets the sound start, keys, fullscreen, the audio sink the
// sound kit plays into, and the determinism mode, ?render=FRAMES with an
// optional &skip=ORDER:ROW. window.kv tells a test what is going on.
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
  position: () => null,
  text: () => consoleEl.textContent,
});

const params = new URLSearchParams(location.search);
const args = [];
if (params.has("render")) {
  kv.mode = "render";
  args.push("--render", params.get("render"));
  if (params.has("skip")) args.push("--skip-to", params.get("skip"));
}

const screenEl = document.getElementById("screen");
const consoleEl = document.getElementById("console");
const pictureEl = document.getElementById("picture");
const overlayEl = document.getElementById("overlay");
const reportEl = document.getElementById("report");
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

window.kvPageFailed = (what) => {
  consoleLine("korvane: cannot load " + what + " from the server");
  kv.state = "ended";
};

// The display rate, from the page's animation frames, as a monitor reports
// its refresh rate: the median interval of a short run, rounded to whole Hz.
function measureDisplayHz(frames) {
  return new Promise((resolve) => {
    const stamps = [];
    const step = (t) => {
      stamps.push(t);
      if (stamps.length <= frames) return requestAnimationFrame(step);
      const gaps = stamps.slice(1).map((s, i) => s - stamps[i]).sort((a, b) => a - b);
      const median = gaps[gaps.length >> 1];
      resolve(median > 0 ? Math.round(1000 / median) : 0);
    };
    requestAnimationFrame(step);
  });
}

// Keys for the show's console; F and a double-click are the monitor's own.
const keys = [];
const NAMED_KEYS = { Escape: 27, Enter: 13, Backspace: 8, Tab: 9 };
function toggleFullscreen() {
  if (document.fullscreenElement) document.exitFullscreen();
  else if (screenEl.requestFullscreen) screenEl.requestFullscreen().catch(() => {});
}
window.addEventListener("keydown", (e) => {
  if (e.ctrlKey || e.altKey || e.metaKey) return;
  if (e.key === "f" || e.key === "F") {
    if (!e.repeat) toggleFullscreen();
    e.preventDefault();
    return;
  }
  let code = NAMED_KEYS[e.key];
  if (code === undefined && e.key.length === 1 && e.key >= " " && e.key <= "~") code = e.key.charCodeAt(0);
  if (code === undefined) return;
  e.preventDefault();
  if (kv.state === "running" && keys.length < 64) keys.push(code);
});
screenEl.addEventListener("dblclick", toggleFullscreen);

// The audio sink: the AudioWorklet in audio-worklet.js, else a
// ScriptProcessorNode on this thread, else none (the kit then plays
// silently at the same pace). Either way it reports which stream frame it
// played at which context frame; from that and the context's output
// timestamp the page knows the stream frame heard now.
const sink = {
  ctx: null,
  node: null,
  queue: [], // the script processor's chunks
  offset: 0,
  pushed: 0,
  played: 0,
  flowing: false,
  anchor: null, // {stream, frame}
  lastHeard: 0,

  // Called in the click's handler, where a browser lets sound start.
  start() {
    const Context = window.AudioContext || window.webkitAudioContext;
    if (!Context) return Promise.resolve();
    try {
      this.ctx = new Context({ sampleRate: 44100, latencyHint: "interactive" });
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
    const n = left.length;
    const before = this.played;
    let i = 0;
    while (i < n && this.queue.length > 0) {
      const chunk = this.queue[0];
      const frames = chunk.length >> 1;
      let k = this.offset;
      for (; i < n && k < frames; ++i, ++k) {
        left[i] = chunk[2 * k] / 32768;
        right[i] = chunk[2 * k + 1] / 32768;
      }
      if (k === frames) {
        this.queue.shift();
        this.offset = 0;
      } else {
        this.offset = k;
      }
    }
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

  heard() {
    if (!this.anchor) return 0;
    let h = Math.floor(this.anchor.stream + (this.outputFrame() - this.anchor.frame));
    h = Math.max(this.lastHeard, Math.min(h, this.pushed));
    this.lastHeard = h;
    return h;
  },

  push(pcm) {
    this.pushed += pcm.length >> 1;
    if (this.node.port) this.node.port.postMessage(pcm, [pcm.buffer]);
    else this.queue.push(pcm);
  },

  resume() {
    this.pause();
    this.ctx.resume();
  },

  pause() {
    this.pushed = this.played = this.offset = this.lastHeard = 0;
    this.queue = [];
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
    // Back in text mode the screen starts empty, as after a real mode set.
    if (!graphics && !keepText) consoleEl.textContent = "";
  },
  show(rgba, width, height) {
    if (pictureEl.width !== width || pictureEl.height !== height) {
      pictureEl.width = width;
      pictureEl.height = height;
    }
    const pixels = new Uint8ClampedArray(rgba.buffer, rgba.byteOffset, width * height * 4);
    picture.putImageData(new ImageData(pixels, width, height), 0, 0);
    if (kv.frames++ === 0) kv.firstFrameAt = performance.now();
  },
  nextFrame(wakeUp) {
    requestAnimationFrame(() => wakeUp());
  },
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

function fetchData(name) {
  // A file that cannot be fetched is left out: the show then fails on it
  // with its own message, as it does natively on a missing file.
  return fetch(name)
    .then((r) => (r.ok ? r.arrayBuffer() : null))
    .then((b) => (b ? new Uint8Array(b) : null))
    .catch(() => null);
}

function run(module) {
  kv.state = "running";
  kv.module = module;
  kv.position = () => {
    if (kv.state !== "running") return null;
    const p = module._kv_web_song_position();
    return { order: p >> 8, row: p & 255, heard: module._kv_web_audio_frames_heard() };
  };
  // Between frames (a hidden tab gets no animation frames) the sound goes on.
  const pump = setInterval(() => {
    if (kv.state === "running") module._kv_web_audio_pump();
  }, 20);
  kv.stopPump = () => clearInterval(pump);
  module.callMain(args);
}

function ended(status) {
  // A failure leaves its message on the text screen, where natively the
  // terminal shows it once the window has closed.
  if (status !== 0) kvPage.screen(false, true);
  kv.exitStatus = status;
  kv.state = "ended";
  if (kv.stopPump) kv.stopPump();
  document.title = "korvane (ended, status " + status + ")";
}

window.kvPageStart = () => {
  // The program, the data and the display rate come in side by side.
  const hz = measureDisplayHz(12).then((displayHz) => (kv.displayHz = kvPage.displayHz = displayHz));
  const module = createKorvane({
    kvPage,
    stdin: () => null,
    stdout: stdoutByte,
    stderr: stderrByte,
    onExit: ended,
    onAbort: (what) => {
      consoleLine("korvane: stopped by an internal error: " + what);
      ended(-1);
    },
  });
  const ready = Promise.all([module, fetchData("kv.dat"), fetchData("kv.xm"), hz]).then(([m, dat, xm]) => {
    m.FS.mkdir("/show");
    if (dat) m.FS.writeFile("/show/kv.dat", dat);
    if (xm) m.FS.writeFile("/show/kv.xm", xm);
    m.FS.chdir("/show");
    if (kv.state === "loading") kv.state = "ready";
    kv.readyAt = performance.now();
    overlayEl.textContent = "click to start";
    return m;
  });
  ready.catch((e) => consoleLine("korvane: cannot start: " + e));

  if (kv.mode === "render") {
    ready.then(run);
    return;
  }
  overlayEl.textContent = "loading\u2026 click to start";
  overlayEl.hidden = false;
  overlayEl.addEventListener(
    "click",
    () => {
      kv.clickAt = performance.now();
      overlayEl.hidden = true;
      Promise.all([ready, sink.start()]).then(([m]) => run(m));
    },
    { once: true },
  );
};
