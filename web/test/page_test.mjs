// The browser test: serves the site on 127.0.0.1 and drives Debian's
// chromium, headless, through the DevTools protocol. It checks that the
// page's frame digests equal native `kvtool render --digests` at three song
// positions; that the loading dots are painted one by one; that after a
// click the show runs in real time, its song position advancing with the
// audio clock; that a screenshot of it is not blank; that Escape brings the
// closing text; that a recording of the page's sound (a tap on its audio)
// equals the native WAV without a gap while the page's thread is held up
// and under a 4x CPU throttle; that fullscreen keeps 4:3 in both scalings;
// the page's own messages and manners (a table); that web/serve.py sends
// the precompressed copies; that missing or broken data gives the native
// message; that the page links the site's licences; and the player: a link
// to a held moment shows the frame `kvtool render --skip-to` gives, the
// keys step, seek and pause, a chapter of the seek bar lands on its first
// frame, the HUD lies over the picture with the sink's latency, seeks are
// timed and land frame-exact at 60 Hz and, in a second browser in a window
// on a 144 Hz virtual display, at 144 Hz, keys pressed while a seek runs
// make one landing, pause and resume neither skip nor repeat music, and a
// link to a moment the seek pass has not reached sounds without a hole.
// Exit 77 (skipped) when there is no site to test.
//
//   node page_test.mjs --site DIR --kvtool PATH --data DIR --out DIR [--chromium PATH]
//
// KV_WEB_ONLY=player runs the player's part alone; KV_WEB_PICTURE=ORDER:ROW
// only takes docs/make-pictures.sh's picture of the page.
import { spawn, execFileSync } from "node:child_process";
import fs from "node:fs";
import http from "node:http";
import os from "node:os";
import path from "node:path";
import { createRequire } from "node:module";
import { fileURLToPath } from "node:url";
import { gunzipSync } from "node:zlib";
import { decodePng } from "./png.mjs";

const opt = { chromium: "/usr/bin/chromium" };
for (let i = 2; i + 1 < process.argv.length; i += 2) opt[process.argv[i].replace(/^--/, "")] = process.argv[i + 1];
for (const k of ["site", "kvtool", "data", "out"]) if (opt[k]) opt[k] = path.resolve(opt[k]);
const SKIP = 77;

function skip(why) {
  console.log("SKIPPED: " + why);
  process.exit(SKIP);
}
if (!opt.site || !fs.existsSync(path.join(opt.site, "index.html")))
  skip(`no web build in ${opt.site} (run make web)`);
let WebSocket;
try {
  WebSocket = createRequire(path.resolve(opt.site, "..", "node", "x.js"))("ws");
} catch (e) {
  skip("the test's node modules are missing (make web installs them)");
}
if (!fs.existsSync(opt.chromium)) skip(`no browser at ${opt.chromium} (apt-get install chromium)`);

let failures = 0;
let passes = 0;
function check(ok, what, detail = "") {
  if (ok) ++passes;
  else ++failures;
  console.log(`${ok ? "ok  " : "FAIL"} ${what}${detail ? ": " + detail : ""}`);
}
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// Broken data for the error checks: under /v/NAME/ the site is served with
// the variant's files in place of its own (null: missing).
const dataFile = (name) => fs.readFileSync(path.join(opt.data, name));
const VARIANTS = {
  "no-korvane.wasm": { "korvane.wasm": null },
  "no-kv.dat": { "kv.dat": null },
  "no-kv.xm": { "kv.xm": null },
  "kv.xm-not-a-module": { "kv.xm": dataFile("kv.dat").subarray(0, 3000) },
  "kv.dat-cut-short": { "kv.dat": dataFile("kv.dat").subarray(0, 100000) },
};

const TYPES = { ".html": "text/html", ".js": "text/javascript", ".wasm": "application/wasm", ".png": "image/png" };
const server = http.createServer((req, res) => {
  let url = decodeURIComponent(new URL(req.url, "http://x").pathname);
  let variant = {};
  const v = /^\/v\/([^/]+)(\/.*)$/.exec(url);
  if (v && VARIANTS[v[1]]) [variant, url] = [VARIANTS[v[1]], v[2]];
  if (url.endsWith("/")) url += "index.html";
  const name = url.slice(1);
  const file = path.join(opt.site, path.normalize(url));
  let body = name in variant ? variant[name] : undefined;
  if (body === undefined && file.startsWith(opt.site) && fs.existsSync(file)) body = fs.readFileSync(file);
  if (!body) {
    res.writeHead(404);
    return res.end();
  }
  res.writeHead(200, { "Content-Type": TYPES[path.extname(file)] || "application/octet-stream" });
  res.end(body);
});
await new Promise((r) => server.listen(0, "127.0.0.1", r));
const site = `http://127.0.0.1:${server.address().port}`;

// A browser with a fresh profile, DevTools on a port it picks itself: the
// headless one the test drives, and a second one in a window of its own
// (below, for a display of another rate). `env` adds to the environment.
const BROWSER_FLAGS = [
  "--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run",
  "--disable-background-networking", "--disable-component-update", "--disable-sync",
  "--autoplay-policy=user-gesture-required", "--window-size=800,600",
];
async function launch(flags, env = {}) {
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), "kv-chromium-"));
  const child = spawn(
    opt.chromium,
    [...BROWSER_FLAGS, ...flags, `--user-data-dir=${profile}`, "--remote-debugging-port=0", "about:blank"],
    // Its own process group, so that its helpers end with it.
    { stdio: ["ignore", "ignore", "pipe"], detached: true, env: { ...process.env, ...env } },
  );
  // The browser goes first; its profile once it has stopped writing there.
  const stop = async () => {
    if (child.exitCode === null && child.signalCode === null) {
      const gone = new Promise((r) => child.once("exit", r));
      process.kill(-child.pid, "SIGKILL");
      await gone;
    }
    try {
      fs.rmSync(profile, { recursive: true, force: true, maxRetries: 5, retryDelay: 100 });
    } catch (e) {
      console.log(`note: could not remove ${profile}: ${e.message}`);
    }
  };
  try {
    const url = await new Promise((resolve, reject) => {
      let err = "";
      const timer = setTimeout(() => reject(new Error("chromium did not start:\n" + err)), 30000);
      child.stderr.on("data", (d) => {
        err += d;
        const m = /DevTools listening on (ws:\/\/\S+)/.exec(err);
        if (m) {
          clearTimeout(timer);
          resolve(m[1]);
        }
      });
      child.on("exit", (code) => reject(new Error(`chromium exited (${code}):\n${err}`)));
    });
    return { url, stop };
  } catch (e) {
    await stop();
    throw e;
  }
}

// One DevTools session on a page target of a browser: a function that sends
// a command to the page, and one that closes the connection.
const consoleLines = [];
const pageErrors = [];
async function attach(url) {
  const ws = new WebSocket(url, { perMessageDeflate: false, maxPayload: 256 * 1024 * 1024 });
  await new Promise((r, j) => (ws.once("open", r), ws.once("error", j)));
  let nextId = 1;
  const pending = new Map();
  ws.on("message", (raw) => {
    const msg = JSON.parse(raw);
    if (msg.id && pending.has(msg.id)) {
      const { resolve, reject } = pending.get(msg.id);
      pending.delete(msg.id);
      msg.error ? reject(new Error(JSON.stringify(msg.error))) : resolve(msg.result);
    } else if (msg.method === "Runtime.exceptionThrown") {
      const d = msg.params.exceptionDetails;
      pageErrors.push((d.exception && (d.exception.className || d.exception.description)) || d.text);
    } else if (msg.method === "Runtime.consoleAPICalled") {
      consoleLines.push(msg.params.args.map((a) => a.value).join(" "));
    }
  });
  function send(method, params = {}, sessionId) {
    const id = nextId++;
    ws.send(JSON.stringify({ id, method, params, sessionId }));
    return new Promise((resolve, reject) => pending.set(id, { resolve, reject }));
  }
  // The browser's own first tab: a tab opened beside it in a window would
  // be in the background, its animation frames held back.
  const { targetInfos } = await send("Target.getTargets");
  const first = targetInfos.find((t) => t.type === "page");
  const { targetId } = first || (await send("Target.createTarget", { url: "about:blank" }));
  const { sessionId } = await send("Target.attachToTarget", { targetId, flatten: true });
  const session = (method, params) => send(method, params, sessionId);
  await session("Runtime.enable");
  await session("Page.enable");
  await session("Emulation.setDeviceMetricsOverride", { width: 800, height: 600, deviceScaleFactor: 1, mobile: false });
  return { page: session, close: () => ws.close() };
}

const browser = await launch(["--headless"]);
// Every check below talks to `page`: the headless browser's, or for a while
// the windowed one's.
let page = (await attach(browser.url)).page;
async function shutdown() {
  await browser.stop();
  server.close();
}

async function evaluate(expression) {
  const r = await page("Runtime.evaluate", { expression, returnByValue: true, awaitPromise: true });
  if (r.exceptionDetails) throw new Error(expression + ": " + JSON.stringify(r.exceptionDetails));
  return r.result.value;
}
async function until(expression, ms, what) {
  const end = Date.now() + ms;
  for (;;) {
    const v = await evaluate(expression).catch(() => undefined);
    if (v) return v;
    if (Date.now() > end) throw new Error(`timed out after ${ms} ms waiting for ${what}`);
    await sleep(50);
  }
}
// The DevTools CPU throttle starts on its own schedule: wait (at most 5 s)
// until a fixed piece of work takes at least 5 times as long as unthrottled.
const BUSY = "(() => { const t = performance.now(); let x = 0; for (let i = 0; i < 2e6; ++i) x += i % 7; return [performance.now() - t, x]; })()";
let busyUnthrottled = 0;
async function throttleTakesHold() {
  if (!busyUnthrottled) {
    await page("Emulation.setCPUThrottlingRate", { rate: 1 });
    busyUnthrottled = Infinity;
    for (let i = 0; i < 3; ++i) busyUnthrottled = Math.min(busyUnthrottled, (await evaluate(BUSY))[0]);
    busyUnthrottled = Math.max(0.5, busyUnthrottled);
    await page("Emulation.setCPUThrottlingRate", { rate: 20 });
  }
  const end = Date.now() + 5000;
  while (Date.now() < end && (await evaluate(BUSY))[0] < 5 * busyUnthrottled) await sleep(20);
}
async function open(url) {
  await page("Page.navigate", { url: site + url });
  await until("typeof kv === 'object' && document.readyState === 'complete'", 20000, "the page to load");
}
async function click(x = 400, y = 300) {
  for (const type of ["mousePressed", "mouseReleased"])
    await page("Input.dispatchMouseEvent", { type, x, y, button: "left", clickCount: 1 });
}
async function key(k, code, vk) {
  for (const type of ["keyDown", "keyUp"])
    await page("Input.dispatchKeyEvent", { type, key: k, code, windowsVirtualKeyCode: vk, text: type === "keyDown" && k.length === 1 ? k : undefined });
}
const escape = () => key("Escape", "Escape", 27);
const rows = (p) => p.order * 64 + p.row;
let noAudio = null;
function native(args, cwd = opt.data) {
  try {
    return { status: 0, ...runNative(args, cwd) };
  } catch (e) {
    return { status: e.status, stdout: String(e.stdout), stderr: String(e.stderr) };
  }
}
function runNative(args, cwd) {
  const stdout = execFileSync(opt.kvtool, args, { cwd, encoding: "utf8", stdio: ["ignore", "pipe", "pipe"] });
  return { stdout, stderr: "" };
}

// A tap on the page's sound, as a recorder on the cable would be: installed
// before the page's scripts, it puts a recording node after the page's
// AudioWorklet sink ("kv-sink"), which hands it exactly what goes to the
// speakers, and keeps that as 16-bit frames in window.kvTap.
const TAP = `(() => {
  const Node = window.AudioWorkletNode;
  if (!Node || !window.AudioWorklet) return;
  const source = \`class KvTap extends AudioWorkletProcessor {
    constructor() { super(); this.fresh(); }
    fresh() { this.buf = new Int16Array(2 * 16384); this.n = 0; }
    process(inputs) {
      const left = inputs[0][0], right = inputs[0][1] || left;
      const n = left ? left.length : 128;
      for (let i = 0; i < n; ++i) {
        this.buf[2 * this.n] = left ? Math.round(left[i] * 32768) : 0;
        this.buf[2 * this.n + 1] = right ? Math.round(right[i] * 32768) : 0;
        if (++this.n === 16384) { this.port.postMessage(this.buf, [this.buf.buffer]); this.fresh(); }
      }
      return true;
    }
  }
  registerProcessor("kv-tap", KvTap);\`;
  const url = URL.createObjectURL(new Blob([source], { type: "text/javascript" }));
  const addModule = AudioWorklet.prototype.addModule;
  AudioWorklet.prototype.addModule = function (...a) {
    return addModule.apply(this, a).then(() => addModule.call(this, url));
  };
  window.kvTap = [];
  window.AudioWorkletNode = class extends Node {
    constructor(ctx, name, options) {
      super(ctx, name, options);
      if (name !== "kv-sink") return;
      const tap = new Node(ctx, "kv-tap", { numberOfInputs: 1, numberOfOutputs: 1, channelCount: 2,
        channelCountMode: "explicit", outputChannelCount: [2] });
      tap.port.onmessage = (e) => window.kvTap.push(e.data);
      this.connect(tap);
      tap.connect(ctx.destination);
    }
  };
})();`;
const TAKE_RECORDING = `(() => {
  const n = kvTap.reduce((a, b) => a + b.length, 0);
  const all = new Uint8Array(2 * n);
  let at = 0;
  for (const c of kvTap) { all.set(new Uint8Array(c.buffer, c.byteOffset, c.byteLength), at); at += c.byteLength; }
  let s = "";
  for (let i = 0; i < all.length; i += 32768) s += String.fromCharCode.apply(null, all.subarray(i, i + 32768));
  return btoa(s);
})()`;

// The interleaved 16-bit frames of a WAV file's data chunk.
function wavFrames(file) {
  const b = fs.readFileSync(file);
  for (let pos = 12; pos + 8 <= b.length; ) {
    const size = b.readUInt32LE(pos + 4);
    if (b.toString("ascii", pos, pos + 4) === "data")
      return new Int16Array(b.buffer.slice(b.byteOffset + pos + 8, b.byteOffset + pos + 8 + size));
    pos += 8 + size + (size & 1);
  }
  throw new Error(`${file}: no data chunk`);
}

// Lines a recording up with the native sound, from the first frame either
// has that is not silent, and walks both: an equal frame moves both on, a
// silent frame where they differ is a gap (the sink ran dry), anything else
// is a block repeated or left out (found again within two seconds and
// counted as a jump), or a recording that is not the show's sound at all.
// Equal is within SAMPLE_SLACK: the browser's mix differs from the native
// one by 1 in a few hundred samples of a minute (both are counted).
const SAMPLE_SLACK = 2;
function gapsAgainst(rec, nat) {
  const nr = rec.length >> 1;
  const nn = nat.length >> 1;
  const first = (a, n) => {
    for (let i = 0; i < n; ++i) if (a[2 * i] || a[2 * i + 1]) return i;
    return -1;
  };
  let i = first(rec, nr);
  let j = first(nat, nn);
  if (i < 0 || j < 0) return { error: "a silent recording", gaps: [], jumps: [], frames: 0 };
  const start = i;
  const gaps = [];
  const jumps = [];
  let run = 0;
  let off = 0;
  const near = (a, b) => Math.abs(a - b) <= SAMPLE_SLACK;
  const endRun = () => {
    if (run > 0) gaps.push(run);
    run = 0;
  };
  while (i < nr && j < nn) {
    if (near(rec[2 * i], nat[2 * j]) && near(rec[2 * i + 1], nat[2 * j + 1])) {
      if (rec[2 * i] !== nat[2 * j] || rec[2 * i + 1] !== nat[2 * j + 1]) ++off;
      endRun();
      ++i;
      ++j;
    } else if (rec[2 * i] === 0 && rec[2 * i + 1] === 0) {
      ++run;
      ++i;
    } else {
      const W = 256;
      if (i + W > nr) break; // too little left to tell
      let found = -1;
      for (let k = Math.max(0, j - 88200); found < 0 && k < Math.min(nn - W, j + 88200); ++k) {
        let m = 0;
        while (m < W && near(rec[2 * (i + m)], nat[2 * (k + m)]) && near(rec[2 * (i + m) + 1], nat[2 * (k + m) + 1])) ++m;
        if (m === W) found = k;
      }
      if (found < 0)
        return { error: `differs from the native sound at ${((i - start) / 44100).toFixed(3)} s`, gaps, jumps, off, frames: i - start };
      endRun();
      jumps.push(found - j);
      j = found;
    }
  }
  endRun();
  return { gaps, jumps, off, frames: i - start };
}
const ms = (frames) => ((1000 * frames) / 44100).toFixed(0);
function describeGaps(r) {
  const total = r.gaps.reduce((a, b) => a + b, 0);
  return `${(r.frames / 44100).toFixed(1)} s of sound, ${r.gaps.length} gaps totalling ${ms(total)} ms` +
    (r.gaps.length ? ` (largest ${ms(Math.max(...r.gaps))} ms)` : "") +
    `, ${r.jumps.length} jumps, ${r.off} frames off by ${SAMPLE_SLACK} or less${r.error ? ", " + r.error : ""}`;
}

// The longest run a recording takes, and the native sound to hold it against.
const RECORD_SECONDS = 30;
let nativeWav = null;
function nativeSound() {
  if (nativeWav) return nativeWav;
  const file = path.join(opt.out, "native.wav");
  const r = native(["render", "--wav", file, "--frames", String((RECORD_SECONDS + 20) * 60)]);
  if (r.status !== 0) throw new Error(`kvtool render --wav failed (${r.status}): ${r.stderr}`);
  nativeWav = wavFrames(file);
  return nativeWav;
}

// A recorded run: a click, then RECORD_SECONDS of the show with `load`
// running in the page, its sound held against the native one; then Escape.
// `during`, when given, acts on the running show and returns the seconds it
// held it paused in `pauses` pauses: each is one gap, and the rest is the
// native sound without a jump (nothing skipped, nothing repeated).
async function recordedRun(what, load, unload, during = null, seconds = RECORD_SECONDS) {
  await open("/");
  await until("kv.state === 'ready'", 60000, "the page to be ready");
  await load();
  await click();
  await until("kv.frames > 0", 120000, "the first frame");
  const a = await evaluate("({p: kv.position(), t: performance.now(), f: kv.frames})");
  const recordEnd = Date.now() + seconds * 1000;
  const held = during ? await during() : { seconds: 0, pauses: 0 };
  await sleep(recordEnd - Date.now());
  const b = await evaluate("({p: kv.position(), t: performance.now(), f: kv.frames})");
  await unload();
  const rec = Buffer.from(await evaluate(TAKE_RECORDING), "base64");
  fs.writeFileSync(path.join(opt.out, `recording-${what.replace(/\W+/g, "-")}.raw`), rec);
  await escape();
  await until("kv.state === 'ended'", 20000, "the show to end after Escape");
  const r = gapsAgainst(new Int16Array(rec.buffer, rec.byteOffset, rec.length >> 1), nativeSound());
  const playing = seconds - held.seconds;
  check(!r.error && r.gaps.length === held.pauses && r.jumps.length === 0 && r.frames > 0.9 * playing * 44100,
    `${what}: the page's sound equals the native WAV without a gap` + (held.pauses ? " but the pauses" : ""),
    describeGaps(r));
  const heard = (b.p.heard - a.p.heard) / 44100;
  const wall = (b.t - a.t) / 1000 - held.seconds;
  check(heard > 0.95 * wall && heard < 1.05 * wall && rows(b.p) > rows(a.p) && b.f - a.f > 5 * wall,
    `${what}: the picture follows the heard song`,
    `${heard.toFixed(2)} s heard in ${wall.toFixed(2)} s, ${a.p.order}:${a.p.row} -> ${b.p.order}:${b.p.row}, ` +
      `${((b.f - a.f) / wall).toFixed(0)} frames a second`);
}

// web/serve.py on a free port.
async function startServe() {
  const script = path.join(path.dirname(fileURLToPath(import.meta.url)), "..", "serve.py");
  const child = spawn("python3", [script, opt.site, "0"], { stdio: ["ignore", "pipe", "pipe"] });
  const url = await new Promise((resolve, reject) => {
    let out = "";
    child.stdout.on("data", (d) => {
      out += d;
      const m = /(http:\/\/127\.0\.0\.1:\d+)\//.exec(out);
      if (m) resolve(m[1]);
    });
    child.on("exit", (code) => reject(new Error(`serve.py exited (${code})`)));
  });
  return { url, stop: () => child.kill() };
}
function httpGet(url, headers) {
  return new Promise((resolve, reject) => {
    http.get(url, { headers }, (res) => {
      const parts = [];
      res.on("data", (d) => parts.push(d));
      res.on("end", () => resolve({ status: res.statusCode, headers: res.headers, body: Buffer.concat(parts) }));
    }).on("error", reject);
  });
}

// The digest of the frame on the page's canvas, as the show's frame_digest
// takes the monitor's RGB view: FNV-1a over little-endian 64-bit words, then
// the byte count.
const CANVAS_DIGEST = `(() => {
  const c = document.getElementById("picture");
  const px = c.getContext("2d").getImageData(0, 0, c.width, c.height).data;
  const n = c.width * c.height * 3;
  const rgb = new Uint8Array(n + 8);
  for (let i = 0, j = 0; j < n; i += 4, j += 3) { rgb[j] = px[i]; rgb[j + 1] = px[i + 1]; rgb[j + 2] = px[i + 2]; }
  const P = 1099511628211n, M = (1n << 64n) - 1n;
  const words = new DataView(rgb.buffer);
  let h = 14695981039346656037n;
  for (let i = 0; i < n; i += 8) h = ((h ^ words.getBigUint64(i, true)) * P) & M;
  h = ((h ^ BigInt(n)) * P) & M;
  return h.toString(16).padStart(16, "0");
})()`;
// The native digest of the first frame at a song position, at a display
// rate (each asked for once).
const nativeDigests = new Map();
function nativeDigest(at, hz) {
  const file = path.join(opt.out, `digest-${at.replace(":", "_")}-${hz}.txt`);
  if (nativeDigests.has(file)) return nativeDigests.get(file);
  fs.mkdirSync(opt.out, { recursive: true });
  const r = native(["render", "--digests", file, "--frames", "1", "--skip-to", at, "--fps", String(hz)]);
  if (r.status !== 0) throw new Error(`kvtool render failed (${r.status}): ${r.stderr}`);
  nativeDigests.set(file, fs.readFileSync(file, "utf8").trim().split(" ").pop());
  return nativeDigests.get(file);
}

// 7. The player: a link to a held moment, the keys, a chapter, the HUD, the
// seek times (then, below, a burst of keys and the player at 144 Hz; pause
// and resume against the native sound).
async function playerSection() {
  fs.mkdirSync(opt.out, { recursive: true });
  const settled = "kv.player() && !kv.player().busy";
  await page("Page.navigate", { url: "about:blank" });
  await open("/#t=5:0&paused");
  await until("kv.state === 'ready'", 60000, "the page to be ready");
  await click();
  await until(`${settled} && kv.player().paused && kv.player().landings > 0`, 60000, "the landing at 5:0");
  const linked = await evaluate("performance.now() - kv.clickAt");
  const hz = await evaluate("kv.displayHz");
  const held = await evaluate(`({p: kv.player(), d: ${CANVAS_DIGEST}, hash: location.hash, title: document.title})`);
  const want = nativeDigest("5:0", hz);
  check(held.d === want && held.p.order === 5 && held.p.row === 0,
    "#t=5:0&paused shows the frame kvtool render --skip-to 5:0 gives",
    `page ${held.d} at ${held.p.order}:${held.p.row} frame ${held.p.frame}, native ${want} (${hz} Hz), ` +
      `${linked.toFixed(0)} ms from the click, title "${held.title}"`);
  // The keys, held: '.' steps one frame; Right moves an order; ',' steps back.
  const step = async (k, code, vk, what) => {
    const before = await evaluate("kv.player()");
    await key(k, code, vk);
    await until(`${settled} && (kv.player().landings !== ${before.landings} || kv.player().frame !== ${before.frame})`,
      10000, what);
    await sleep(100);
    return [before, await evaluate("kv.player()")];
  };
  const [s0, s1] = await step(".", "Period", 190, "a step");
  const [, s2] = await step(",", "Comma", 188, "a step back");
  const [, s3] = await step("ArrowRight", "ArrowRight", 39, "Right");
  const right = await evaluate(`({p: kv.player(), d: ${CANVAS_DIGEST}, hash: location.hash})`);
  const rightWant = nativeDigest("6:0", hz);
  check(s1.frame === s0.frame + 1 && s1.paused && s2.frame === s0.frame && s3.order === 6 && s3.row === 0 &&
      s3.paused && right.d === rightWant && right.hash === "#t=6:0&paused",
    "held: '.' steps a frame, ',' one back, Right lands on the next order's first frame; the address follows",
    `frames ${s0.frame} -> ${s1.frame} -> ${s2.frame}, Right at ${s3.order}:${s3.row} ${right.d} ` +
      `(native ${rightWant}), ${right.hash}`);
  // Playing, Space pauses (the position holds) and plays on.
  await key(" ", "Space", 32);
  await until("!kv.player().paused", 5000, "Space to play");
  await sleep(1000);
  await key(" ", "Space", 32);
  await until("kv.player().paused", 5000, "Space to pause");
  const p0 = await evaluate("kv.player()");
  await sleep(700);
  const p1 = await evaluate("kv.player()");
  check(p0.frame === p1.frame && p0.order === p1.order && p0.row === p1.row && p0.frame > s3.frame,
    "Space plays and pauses: paused, the position holds", `${s3.frame} -> ${p0.frame} -> ${p1.frame}`);
  // A chapter's mark on the seek bar lands on its first frame.
  const mark = await evaluate(`(() => {
    const marks = [...document.querySelectorAll("#bar .chapter")];
    const m = marks.find((b) => +b.dataset.order === 3) || marks[marks.length >> 1];
    const r = m.getBoundingClientRect();
    return { x: r.left + r.width / 2, y: r.top + r.height / 2, order: +m.dataset.order, row: +m.dataset.row,
             count: marks.length, title: m.title };
  })()`);
  const landed = await evaluate("kv.player().landings");
  await click(mark.x, mark.y);
  await until(`${settled} && kv.player().landings > ${landed}`, 10000, "the chapter's landing");
  await sleep(100);
  const chapter = await evaluate(`({p: kv.player(), d: ${CANVAS_DIGEST}})`);
  const chapterWant = nativeDigest(`${mark.order}:${mark.row}`, hz);
  check(mark.count >= 10 && chapter.d === chapterWant && chapter.p.paused,
    "a click on a chapter of the seek bar lands on its first frame",
    `${mark.count} chapters; "${mark.title}": page ${chapter.d} at ${chapter.p.order}:${chapter.p.row}, native ${chapterWant}`);
  // The HUD over the picture (Tab), never in the frame: the canvas is the same.
  await key("Tab", "Tab", 9);
  await until("kv.player().hud && document.getElementById('hud').textContent.length > 0", 5000, "the HUD");
  await sleep(100);
  const hud = await evaluate(`({text: document.getElementById("hud").textContent, d: ${CANVAS_DIGEST}})`);
  check(/frame \d+/.test(hud.text) && /timeline/.test(hud.text) && /fade/.test(hud.text) && /fps/.test(hud.text) &&
      /display/.test(hud.text) && hud.d === chapter.d,
    "Tab shows the HUD over the picture, not in the show's frame", JSON.stringify(hud.text));
  // Its latency is the sink's, from the audio context to the listener (what
  // a seek's first sound waits for), not the queue mixed ahead of it, which
  // it names as that.
  const audioLine = /audio latency (\d+\.\d) ms {2}mixed (\d+\.\d) s ahead/.exec(hud.text);
  const sinkMs = await evaluate("sink.latencyMs()");
  check(audioLine && Math.abs(+audioLine[1] - sinkMs) < 10 && +audioLine[1] < 250 && +audioLine[2] >= 1,
    "the HUD's audio latency is the sink's output latency, and the queue mixed ahead is named as such",
    `${audioLine ? audioLine[0] : "no audio line"}; the context: ${sinkMs.toFixed(1)} ms`);
  const shot = await page("Page.captureScreenshot", { format: "png" });
  fs.writeFileSync(path.join(opt.out, "player.png"), Buffer.from(shot.data, "base64"));
  await key("Tab", "Tab", 9);
  // Seek times in the page, each landing frame-exact.
  await timedSeeks(hz);
  // At the end the player holds on the last frame; Space plays from the start.
  const endLandings = await evaluate("kv.player().landings");
  await evaluate("player.seek(10, 56), 0");
  await until(`${settled} && kv.player().landings > ${endLandings}`, 20000, "the seek near the end");
  await key(" ", "Space", 32);
  await until("kv.player().atEnd", 20000, "the end");
  await sleep(300);
  const end = await evaluate("({p: kv.player(), state: kv.state, title: document.title})");
  await key(" ", "Space", 32);
  await until(`${settled} && !kv.player().atEnd && kv.player().frame < 600`, 10000, "Space to play again");
  const again = await evaluate("kv.player()");
  check(end.state === "running" && end.p.atEnd && / \(end\)$/.test(end.title) && !again.paused && again.order === 0,
    "at the end the player holds on the last frame, and Space plays again from the start",
    `${end.p.order}:${end.p.row} frame ${end.p.frame} "${end.title}", then ${again.order}:${again.row}`);
  await escape();
  await until("kv.state === 'ended'", 20000, "the show to end after Escape");
  return hz;
}

// Seeks in the paused player, each timed from the key to its frame on the
// screen and held against the frame `kvtool render --skip-to --fps HZ`
// gives: Left and Right back and forth over the song, Home, Down and Up,
// and a tap on the seek bar. A seek near the end first lets the seek pass
// run through, so that the times are the seeks' own, not waits for it.
async function timedSeeks(hz) {
  const settled = "kv.player() && !kv.player().busy";
  const landed = async (what, action) => {
    const before = await evaluate("[kv.player().landings, kv.seekTimes.length]");
    await action();
    await until(`${settled} && kv.player().landings > ${before[0]} && kv.seekTimes.length > ${before[1]}`, 20000,
      what);
    return evaluate(`({p: kv.player(), d: ${CANVAS_DIGEST}})`);
  };
  await landed("the seek near the end", () => evaluate("player.seek(10, 56), 0"));
  await landed("Home", () => key("Home", "Home", 36));
  await evaluate("kv.seekTimes = [], 0");
  const misses = [];
  const exact = (what, at) => {
    const want = nativeDigest(`${at.p.order}:${at.p.row}`, hz);
    if (at.d !== want) misses.push(`${what} at ${at.p.order}:${at.p.row} frame ${at.p.frame}: ${at.d}, native ${want}`);
  };
  for (const k of ["ArrowRight", "ArrowRight", "ArrowLeft", "ArrowRight", "ArrowRight", "ArrowLeft", "Home",
    "ArrowRight", "ArrowDown", "ArrowUp"]) {
    const vk = { ArrowRight: 39, ArrowLeft: 37, ArrowUp: 38, ArrowDown: 40, Home: 36 }[k];
    exact(k, await landed(`the seek by ${k}`, () => key(k, k, vk)));
  }
  // On a touch screen a tap on the bar seeks to the row under it.
  await page("Emulation.setTouchEmulationEnabled", { enabled: true, maxTouchPoints: 5 });
  const tapAt = await evaluate(`(() => {
    const r = document.getElementById("bar").getBoundingClientRect();
    const x = r.left + 0.3 * r.width;
    return { x, y: r.top + r.height / 2, want: player.positionAt((x - r.left) / r.width) };
  })()`);
  const tapped = await landed("the tap's landing", async () => {
    for (const type of ["touchStart", "touchEnd"])
      await page("Input.dispatchTouchEvent", { type, touchPoints: type === "touchEnd" ? [] : [{ x: tapAt.x, y: tapAt.y }] });
  });
  await page("Emulation.setTouchEmulationEnabled", { enabled: false });
  exact("the tap", tapped);
  const rowsOff = (tapped.p.order - tapAt.want.order) * 256 + tapped.p.row - tapAt.want.row;
  check(rowsOff >= 0 && rowsOff <= 2, `${hz} Hz: a tap on the seek bar lands at the row under it`,
    `asked ${tapAt.want.order}:${tapAt.want.row}, landed ${tapped.p.order}:${tapped.p.row}`);
  check(misses.length === 0, `${hz} Hz: each seek lands on the frame kvtool render --skip-to --fps ${hz} gives`,
    misses.join("; ") || "11 of 11");
  // A figure to read, not a check: a time depends on the machine's load.
  const times = await evaluate("kv.seekTimes");
  check(times.length === 11, `${hz} Hz: each seek (ten keys and a tap) is timed to its frame on the screen`,
    `${times.length} of 11`);
  console.log(`seeks in the page at ${hz} Hz, key to frame shown: ${times.map((t) => t.toFixed(0)).join(" ")} ms ` +
    `(the longest ${Math.max(...times).toFixed(0)} ms)`);
}

// Keys pressed while a seek runs make one seek, to where the last of them
// leads: a fresh page held at the start, whose seek pass has only begun,
// takes six Rights at once. The first one's seek waits for the pass; the
// others move its target on; it lands once, on 6:0, frame-exact, and if it
// took longer than a frame the busy sign showed meanwhile.
async function burstSeek(hz) {
  const settled = "kv.player() && !kv.player().busy";
  // Away first: from a page already at a #t= address only the hash would change.
  await page("Page.navigate", { url: "about:blank" });
  await open("/#t=0:0&paused");
  await until("kv.state === 'ready'", 60000, "the page to be ready");
  await click();
  await until(`${settled} && kv.player().landings > 0 && kv.seekTimes.length === 0 && kv.frames > 0`, 60000,
    "the landing at 0:0");
  await evaluate(`window.kvBusySeen = false, (function sample() {
    if (!document.getElementById("busy").hidden) kvBusySeen = true;
    if (kv.state === "running") requestAnimationFrame(sample);
  })(), 0`);
  const before = await evaluate("kv.player().landings");
  for (let n = 0; n < 6; ++n) await key("ArrowRight", "ArrowRight", 39);
  await until(`${settled} && kv.seekTimes.length > 0`, 60000, "the burst's landing");
  await sleep(300);
  const got = await evaluate(`({p: kv.player(), d: ${CANVAS_DIGEST}, t: kv.seekTimes, busy: kvBusySeen})`);
  const want = nativeDigest("6:0", hz);
  const t = got.t[0];
  check(got.p.landings === before + 1 && got.t.length === 1 && got.p.order === 6 && got.p.row === 0 && got.d === want &&
      (t <= 1000 / hz || got.busy),
    `${hz} Hz: six Rights pressed while a seek runs make one landing, on 6:0, with the busy sign while it waited`,
    `${got.p.landings - before} landing(s) at ${got.p.order}:${got.p.row} frame ${got.p.frame} in ${t.toFixed(0)} ms, ` +
      `${got.d} (native ${want}), busy sign ${got.busy ? "shown" : "not shown"}`);
  await escape();
  await until("kv.state === 'ended'", 20000, "the show to end after Escape");
}

// The player at another display rate: a second Chromium, in a window on a
// virtual X display whose one mode runs at that rate (Xvfb with a RandR mode
// that xrandr adds), paces its animation frames to it as to a monitor's,
// and the page measures it as it would a real one's. The same seeks as in
// the headless browser, timed and held against the native frames.
function haveProgram(name) {
  try {
    execFileSync("sh", ["-c", `command -v ${name}`], { stdio: "ignore" });
    return true;
  } catch (e) {
    return false;
  }
}
async function playerAtRate(hz) {
  if (!haveProgram("Xvfb") || !haveProgram("xrandr")) {
    check(false, `the player at ${hz} Hz`, "Xvfb and xrandr are needed (make web installs them)");
    return;
  }
  const fds = fs.mkdtempSync(path.join(os.tmpdir(), "kv-xvfb-"));
  const numberFile = path.join(fds, "display");
  // -displayfd writes the display number it found free; -noreset keeps the
  // server as it is between clients.
  const xvfb = spawn("sh", ["-c", `exec Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -noreset 3>"${numberFile}"`],
    { stdio: "ignore", detached: true });
  let windowed = null;
  const headless = page;
  try {
    const display = ":" + (await (async () => {
      for (let n = 0; n < 200; ++n) {
        const text = fs.existsSync(numberFile) ? fs.readFileSync(numberFile, "utf8") : "";
        if (text.endsWith("\n")) return text.trim();
        await sleep(50);
      }
      throw new Error("Xvfb did not start");
    })());
    // A 1024x768 mode whose pixel clock over its totals is exactly hz.
    const [htotal, vtotal] = [1250, 800];
    const clock = ((hz * htotal * vtotal) / 1e6).toFixed(4);
    const xrandr = (...a) => execFileSync("xrandr", a, { env: { ...process.env, DISPLAY: display }, stdio: "pipe" });
    xrandr("--newmode", "kv", clock, "1024", "1072", "1104", String(htotal), "768", "771", "775", String(vtotal));
    xrandr("--addmode", "screen", "kv");
    xrandr("--output", "screen", "--mode", "kv");
    windowed = await launch(["--ozone-platform=x11"], { DISPLAY: display });
    page = (await attach(windowed.url)).page;
    await page("Page.navigate", { url: "about:blank" });
    await open(`/#t=5:0&paused`);
    await until("kv.state === 'ready'", 60000, "the page to be ready");
    await click();
    await until("kv.player() && !kv.player().busy && kv.player().paused && kv.player().landings > 0", 60000,
      "the landing at 5:0");
    const measured = await evaluate("kv.displayHz");
    const held = await evaluate(`({p: kv.player(), d: ${CANVAS_DIGEST}})`);
    const want = nativeDigest("5:0", hz);
    check(measured === hz && held.d === want,
      `in a window on a ${hz} Hz display the page runs at ${hz} Hz, and #t=5:0&paused shows the native frame`,
      `measured ${measured} Hz; page ${held.d} at ${held.p.order}:${held.p.row} frame ${held.p.frame}, native ${want}`);
    if (measured === hz) {
      await timedSeeks(hz);
      await burstSeek(hz);
    }
    await escape().catch(() => {});
  } finally {
    page = headless;
    if (windowed) await windowed.stop();
    process.kill(-xvfb.pid, "SIGKILL");
    fs.rmSync(fds, { recursive: true, force: true });
  }
}

// Pause and resume neither skip nor repeat music: a tapped run paused for a
// second twice, held against the native sound.
async function pausedRecording() {
  const space = () => key(" ", "Space", 32);
  const none = async () => {};
  await recordedRun("paused twice", none, none, async () => {
    let seconds = 0;
    for (let n = 0; n < 2; ++n) {
      await sleep(4000);
      await space();
      await until("kv.player().paused", 5000, "Space to pause");
      const t = await evaluate("performance.now()");
      await sleep(1000);
      await space();
      await until("!kv.player().paused", 5000, "Space to play");
      seconds += ((await evaluate("performance.now()")) - t) / 1000;
    }
    return { seconds, pauses: 2 };
  }, 14);
}

// A link to a moment the seek pass has not reached yet lands where the pass
// has only just arrived, and the sound is taken from what the pass has
// recorded: it must still be the native sound from that moment on, without a
// hole (the mix must not run past the recording and queue silence instead).
async function frontierRecording() {
  const file = path.join(opt.out, "native-2-0.wav");
  const r = native(["render", "--wav", file, "--frames", "600", "--skip-to", "2:0"]);
  if (r.status !== 0) throw new Error(`kvtool render --wav --skip-to 2:0 failed (${r.status}): ${r.stderr}`);
  const nat = wavFrames(file);
  await open("/#t=2:0");
  await until("kv.state === 'ready'", 60000, "the page to be ready");
  // On a fast machine the pass's last slice before the landing runs it well
  // past the landing anyway; a slower one (here a 4x throttle, under which
  // the page plays without a gap) leaves it there.
  await page("Emulation.setCPUThrottlingRate", { rate: 4 });
  await click();
  await until("kv.player() && kv.player().landings > 0", 120000, "the landing at 2:0");
  await sleep(6000);
  await page("Emulation.setCPUThrottlingRate", { rate: 1 });
  const rec = Buffer.from(await evaluate(TAKE_RECORDING), "base64");
  await escape();
  await until("kv.state === 'ended'", 20000, "the show to end after Escape");
  const all = new Int16Array(rec.buffer, rec.byteOffset, rec.length >> 1);
  // What the page played before the landing is the start-up's; the landed
  // sound begins where the native sound's first sounding frames stand.
  let lead = 0;
  while (lead < nat.length >> 1 && !nat[2 * lead] && !nat[2 * lead + 1]) ++lead;
  const head = nat.subarray(2 * lead, 2 * lead + 512);
  let at = -1;
  for (let i = 0; at < 0 && 2 * i + head.length <= all.length; ++i) {
    let k = 0;
    while (k < head.length && Math.abs(all[2 * i + k] - head[k]) <= SAMPLE_SLACK) ++k;
    if (k === head.length) at = i;
  }
  const g = at < 0 ? { error: "the sound of 2:0 never begins", gaps: [], jumps: [], frames: 0 }
    : gapsAgainst(all.subarray(2 * at), nat.subarray(2 * lead));
  check(!g.error && g.gaps.length === 0 && g.jumps.length === 0 && g.frames > 4 * 44100,
    "a link to a moment the seek pass had not reached: its sound is the native one from there, without a hole",
    describeGaps(g));
}

// The README's picture of the page (docs/make-pictures.sh): the player held
// at a song position, its HUD on and its controls shown.
async function pagePicture(at, file) {
  fs.mkdirSync(path.dirname(file), { recursive: true });
  // The picture's own size, the frame's: the controls over its black foot.
  await page("Emulation.setDeviceMetricsOverride", { width: 640, height: 480, deviceScaleFactor: 1, mobile: false });
  await open(`/#t=${at}&paused`);
  await until("kv.state === 'ready'", 60000, "the page to be ready");
  await click();
  await until("kv.player() && !kv.player().busy && kv.player().landings > 0", 60000, `the landing at ${at}`);
  await key("Tab", "Tab", 9);
  await until("!document.getElementById('hud').hidden", 5000, "the HUD");
  await page("Input.dispatchMouseEvent", { type: "mouseMoved", x: 320, y: 470 });
  await sleep(500);
  const shot = await page("Page.captureScreenshot", { format: "png" });
  fs.writeFileSync(file, Buffer.from(shot.data, "base64"));
  await escape();
  await until("kv.state === 'ended'", 20000, "the show to end after Escape");
}

// KV_WEB_ONLY=player runs only the player's checks (quicker while working
// on it); KV_WEB_PICTURE=ORDER:ROW only takes the page's picture.
const ONLY = process.env.KV_WEB_ONLY || "";
try {
  if (process.env.KV_WEB_PICTURE) {
    await pagePicture(process.env.KV_WEB_PICTURE, path.join(opt.out, "page-picture.png"));
    check(true, "the page's picture taken", path.join(opt.out, "page-picture.png"));
  } else if (ONLY === "player") {
    await page("Page.addScriptToEvaluateOnNewDocument", { source: TAP });
    await burstSeek(await playerSection());
    await playerAtRate(144);
    await pausedRecording();
    await frontierRecording();
  } else {
    await pageSections();
  }
} catch (e) {
  check(false, "the browser test ran to its end", e.stack || String(e));
}
await shutdown();
console.log(`${passes} passed, ${failures} failed`);
process.exit(failures ? 1 : 0);

async function pageSections() {
  // 1. Determinism: the page's digests equal native ones at three positions.
  const FRAMES = 4;
  for (const at of ["1:16", "4:40", "9:8"]) {
    const file = path.join(opt.out, `digests-${at.replace(":", "_")}.txt`);
    fs.mkdirSync(opt.out, { recursive: true });
    const r = native(["render", "--digests", file, "--frames", String(FRAMES), "--skip-to", at]);
    if (r.status !== 0) throw new Error(`kvtool render failed (${r.status}): ${r.stderr}`);
    const want = fs.readFileSync(file, "utf8").trim().split("\n");
    await open(`/?render=${FRAMES}&skip=${at}`);
    const t0 = Date.now();
    await until("kv.state === 'ended'", 120000, `the render at ${at}`);
    const got = await evaluate("kv.digests");
    const status = await evaluate("kv.exitStatus");
    check(status === 0 && JSON.stringify(got) === JSON.stringify(want), `digests at ${at} equal native`,
      `status ${status}, ${Date.now() - t0} ms\n  page:   ${got.join(" | ")}\n  native: ${want.join(" | ")}`);
    // The console as the native one writes it: banner, dots, closing text.
    const text = await evaluate("kv.text()");
    if (at === "1:16") {
      check(text.startsWith(r.stdout) && /\n\.{42}C:/.test(r.stdout),
        "the page's console prints what korvane prints", JSON.stringify(text.slice(0, 120)));
      check(/\nkorvane: 4 frames digested[^\n]*\n$/.test(text), "the render's end message is a line of its own",
        JSON.stringify(text.slice(-160)));
    }
  }

  // 2. The loading dots painted as they come, sampled at each animation
  // frame until the first frame of the show. Here the pictures load in a
  // few milliseconds, faster than the display shows a dot; under a 20x CPU
  // throttle they take as long as on a slow machine, and each frame shows
  // the dots loaded by then. A load that still ends within a few frames says
  // nothing either way (the throttle had not taken hold: it is a thread of
  // the browser's own that a busy machine can starve), so such a try is run
  // again; a slow load with few counts painted is the fault looked for.
  await page("Page.addScriptToEvaluateOnNewDocument", { source: TAP });
  let keyHint = "";
  let dots = null;
  for (let attempt = 1; attempt <= 4; ++attempt) {
    await open("/");
    await until("kv.state === 'ready'", 20000, "the page to be ready");
    keyHint = await evaluate("document.getElementById('overlay').textContent");
    await evaluate(`window.kvDots = []; (function sample() {
      const m = /\\n(\\.*)$/.exec(kv.text());
      kvDots.push({ n: m ? m[1].length : -1, t: performance.now() });
      if (kv.frames === 0 && kv.state !== "ended") requestAnimationFrame(sample);
    })(), 0`);
    await page("Emulation.setCPUThrottlingRate", { rate: 20 });
    await throttleTakesHold();
    await click();
    await until("kv.frames > 0", 60000, "the first frame");
    await page("Emulation.setCPUThrottlingRate", { rate: 1 });
    const samples = await evaluate("kvDots");
    await escape();
    await until("kv.state === 'ended'", 20000, "the show to end after Escape");
    const loading = samples.filter((s) => s.n > 0 && s.n < 42);
    const span = loading.length ? samples[samples.length - 1].t - loading[0].t : 0;
    dots = { partial: new Set(loading.map((s) => s.n)), span, attempt };
    if (dots.partial.size >= 5 || span >= 250) break;
  }
  check(dots.partial.size >= 5, "the loading dots are painted as the pictures load",
    `${dots.partial.size} different counts of dots painted before the first frame ` +
    `(${[...dots.partial].join(",")}) over ${dots.span.toFixed(0)} ms of loading, try ${dots.attempt}`);

  // A real-time run after a click: frames, the audio clock, a screenshot,
  // Escape. From here on the page's sound has a tap.
  await open("/");
  await until("kv.state === 'ready'", 20000, "the page to be ready");
  await click();
  await until("kv.frames > 0", 20000, "the first frame");
  const firstFrame = await evaluate("kv.firstFrameAt - kv.clickAt");
  console.log(`loaded in ${(await evaluate("kv.readyAt")).toFixed(0)} ms, ` +
    `click to first frame: ${firstFrame.toFixed(0)} ms, audio: ${await evaluate("kv.audioKind")}, ` +
    `display: ${await evaluate("kv.displayHz")} Hz`);
  await sleep(500);
  const a = await evaluate("({p: kv.position(), t: performance.now()})");
  await sleep(3000);
  const b = await evaluate("({p: kv.position(), t: performance.now()})");
  const heardSeconds = (b.p.heard - a.p.heard) / 44100;
  const wallSeconds = (b.t - a.t) / 1000;
  check(heardSeconds > 0.8 * wallSeconds && heardSeconds < 1.2 * wallSeconds && rows(b.p) > rows(a.p),
    "the song position advances with the audio clock",
    `${heardSeconds.toFixed(2)} s heard in ${wallSeconds.toFixed(2)} s, ${a.p.order}:${a.p.row} -> ${b.p.order}:${b.p.row}`);

  const shot = await page("Page.captureScreenshot", { format: "png" });
  const png = Buffer.from(shot.data, "base64");
  fs.writeFileSync(path.join(opt.out, "page.png"), png);
  const img = decodePng(png);
  const colours = new Set();
  let lit = 0;
  for (let i = 0; i < img.width * img.height; i += 7) {
    const o = i * img.channels;
    const v = img.px[o] + img.px[o + 1] + img.px[o + 2];
    if (v > 24) ++lit;
    colours.add((img.px[o] << 16) | (img.px[o + 1] << 8) | img.px[o + 2]);
  }
  const litShare = lit / (img.width * img.height / 7);
  check(colours.size > 16 && litShare > 0.05, "a screenshot of the running show is not blank",
    `${colours.size} colours, ${(100 * litShare).toFixed(0)}% lit, ${path.join(opt.out, "page.png")}`);

  await escape();
  await until("kv.state === 'ended'", 10000, "the show to end after Escape");
  // kvtool render writes only regular files: the digests go to a scratch one.
  const closing = native(["render", "--digests", path.join(opt.out, "closing-digests.txt"), "--frames", "1"])
    .stdout.split(/\.{42}/)[1];
  const text = await evaluate("kv.text()");
  check((await evaluate("kv.exitStatus")) === 0 && text === closing, "Escape ends the show with its closing text",
    JSON.stringify(text));
  const endTitle = await evaluate("document.title");

  // The sound while the page's thread is held up for 500 ms every 2 s, and
  // under DevTools' 4x CPU throttle: no gap, and the picture keeps up.
  await recordedRun("500 ms stalls every 2 s",
    () => evaluate("window.kvStall = setInterval(() => { const t = performance.now(); while (performance.now() - t < 500); }, 2000), 0"),
    () => evaluate("clearInterval(kvStall), 0"));
  await recordedRun("a 4x CPU throttle", () => page("Emulation.setCPUThrottlingRate", { rate: 4 }),
    () => page("Emulation.setCPUThrottlingRate", { rate: 1 }));

  // Fullscreen at 1280x720: the 4:3 box on black, filled (the default at
  // 720 lines) and sharp (S); the show started by a click on the black bar
  // beside the box; the pointer hidden over a still stage.
  await page("Emulation.setDeviceMetricsOverride", { width: 1280, height: 720, deviceScaleFactor: 1, mobile: false });
  await open("/");
  await until("kv.state === 'ready'", 20000, "the page to be ready");
  const boxLeft = await evaluate("document.getElementById('screen').getBoundingClientRect().left");
  await click(40, 360);
  const barStarts = await until("kv.frames > 0", 20000, "the first frame").then(() => true, () => false);
  check(barStarts && boxLeft > 40, "a click on the black bar beside the 4:3 box starts the show",
    `the box starts at x=${boxLeft}, the click at x=40`);
  if (!barStarts) await click(640, 360);
  await until("kv.frames > 0", 20000, "the first frame");
  await sleep(2500);
  const STILL = "[getComputedStyle(document.getElementById('stage')).cursor, " +
    "getComputedStyle(document.getElementById('controls')).pointerEvents]";
  const hidden = await evaluate(STILL);
  await page("Input.dispatchMouseEvent", { type: "mouseMoved", x: 600, y: 300 });
  const shown = await evaluate(STILL);
  check(hidden.join() === "none,none" && shown[0] !== "none" && shown[1] !== "none",
    "the pointer and the controls hide over the playing show and come back when moved",
    `still: ${hidden.join(" ")}, moved: ${shown.join(" ")}`);
  await key("f", "KeyF", 70);
  await until("document.fullscreenElement !== null", 5000, "fullscreen");
  const BOX = `(() => {
    const r = (id) => document.getElementById(id).getBoundingClientRect();
    const s = r("stage"), p = r("picture");
    return { stage: [s.width, s.height], box: [p.left, p.top, p.width, p.height], scale: kv.scale,
             smooth: document.getElementById("picture").classList.contains("smooth") };
  })()`;
  for (const want of ["fill", "sharp"]) {
    if (want === "sharp") await key("s", "KeyS", 83);
    await sleep(200);
    const f = await evaluate(BOX);
    const picture = await page("Page.captureScreenshot", { format: "png" });
    fs.writeFileSync(path.join(opt.out, `fullscreen-${want}.png`), Buffer.from(picture.data, "base64"));
    const [x, y, w, h] = f.box;
    const centred = Math.abs(x - (1280 - w) / 2) <= 1 && Math.abs(y - (720 - h) / 2) <= 1;
    const size = want === "fill" ? h === 720 && f.smooth : h % 480 === 0 && h > 0 && !f.smooth;
    check(f.scale === want && f.stage[0] === 1280 && f.stage[1] === 720 && Math.abs(w * 3 - h * 4) <= 2 && centred && size,
      `fullscreen at 1280x720 keeps 4:3 on black (${want})`, JSON.stringify(f));
  }
  await key("s", "KeyS", 83);
  await key("f", "KeyF", 70);
  await until("document.fullscreenElement === null", 5000, "fullscreen to end");
  await escape();
  await until("kv.state === 'ended'", 10000, "the show to end after Escape");
  await page("Emulation.setDeviceMetricsOverride", { width: 800, height: 600, deviceScaleFactor: 1, mobile: false });

  // 3. Without an AudioWorklet (a page served without a secure context) the
  // ScriptProcessor plays from the same queue; without WebAudio the show
  // plays silently at the same pace.
  const FALLBACKS = [
    ["without AudioWorklet the ScriptProcessor plays in real time", "delete BaseAudioContext.prototype.audioWorklet;", "script"],
    ["without WebAudio the song advances in real time", "delete window.AudioContext; delete window.webkitAudioContext;", "none"],
  ];
  for (const [what, source, kind] of FALLBACKS) {
    const { identifier } = await page("Page.addScriptToEvaluateOnNewDocument", { source });
    noAudio = identifier;
    await open("/");
    await until("kv.state === 'ready'", 20000, "the page to be ready");
    await click();
    await until("kv.frames > 0", 20000, `the first frame (${kind})`);
    await sleep(500);
    const c = await evaluate("({p: kv.position(), t: performance.now(), kind: kv.audioKind})");
    await sleep(2000);
    const d = await evaluate("({p: kv.position(), t: performance.now()})");
    const ratio = (d.p.heard - c.p.heard) / 44100 / ((d.t - c.t) / 1000);
    check(c.kind === kind && ratio > 0.8 && ratio < 1.2 && rows(d.p) > rows(c.p), what,
      `audio ${c.kind}, ${ratio.toFixed(2)} s of song a second, ${c.p.order}:${c.p.row} -> ${d.p.order}:${d.p.row}`);
    await page("Page.removeScriptToEvaluateOnNewDocument", { identifier: noAudio });
  }

  // 4. The page's own messages and manners.
  const polish = [];
  polish.push(["a hint of the keys under the prompt", /F .*fullscreen/.test(keyHint) && /Esc/.test(keyHint), keyHint]);
  polish.push(["the tab's title at a good end", endTitle === "korvane (ended)", endTitle]);
  const icon = await evaluate(`fetch("favicon.png").then(async (r) => [r.status, r.headers.get("Content-Type"),
    (await r.arrayBuffer()).byteLength, document.querySelector("link[rel=icon]").getAttribute("href")])`);
  polish.push(["the page's icon", icon[0] === 200 && icon[1] === "image/png" && icon[2] > 0 && icon[3] === "favicon.png",
    icon.join(", ")]);
  await open("/v/no-korvane.wasm/");
  await until("kv.state === 'ended'", 20000, "the page to give up");
  const noWasm = await evaluate("[kv.text(), document.getElementById('overlay').hidden, document.title]");
  polish.push(["korvane.wasm missing", noWasm[0].trim() === "korvane: cannot load korvane.wasm from the server" &&
    noWasm[1] && noWasm[2] === "korvane (failed)", noWasm.join(" | ")]);
  await page("Page.navigate", { url: "file://" + path.join(opt.site, "index.html") });
  await until("typeof kv === 'object' && kv.state === 'ended'", 20000, "the file page to give up");
  const fromFile = await evaluate("[kv.text(), document.getElementById('overlay').hidden]");
  polish.push(["opened as a file: it says it must be served, and how", /make web-serve/.test(fromFile[0]) && fromFile[1],
    fromFile[0]]);
  await page("Emulation.setTouchEmulationEnabled", { enabled: true, maxTouchPoints: 5 });
  await open("/");
  await until("kv.state === 'ready'", 20000, "the page to be ready");
  const tap = await evaluate("document.getElementById('prompt').textContent");
  polish.push(["a touch screen is asked for a tap", tap === "tap to start", tap]);
  await page("Emulation.setTouchEmulationEnabled", { enabled: false });
  // web/serve.py: the precompressed copies to a browser that takes gzip,
  // the files themselves to one that does not, and the page's progress.
  const serve = await startServe();
  try {
    const wasm = fs.readFileSync(path.join(opt.site, "korvane.wasm"));
    const gz = await httpGet(serve.url + "/korvane.wasm", { "Accept-Encoding": "gzip, deflate" });
    const raw = await httpGet(serve.url + "/korvane.wasm", {});
    polish.push(["serve.py sends the gzip copy to a browser that takes it",
      gz.status === 200 && gz.headers["content-encoding"] === "gzip" && gz.headers["content-type"] === "application/wasm" &&
        gunzipSync(gz.body).equals(wasm) && !raw.headers["content-encoding"] && raw.body.equals(wasm),
      `${gz.body.length} bytes for ${wasm.length}`]);
    await page("Page.navigate", { url: serve.url + "/" });
    await until("typeof kv === 'object' && kv.state === 'ready'", 20000, "the page from serve.py");
    const sizes = JSON.parse(fs.readFileSync(path.join(opt.site, "sizes.json"), "utf8"));
    const total = Object.values(sizes).reduce((a, b) => a + b, 0);
    const got = await evaluate("[kv.loaded, kv.total]");
    polish.push(["the download's progress counts every byte", got[0] === total && got[1] === total,
      `${got[0]} of ${got[1]} bytes (the files: ${total})`]);
  } finally {
    serve.stop();
  }
  for (const [what, ok, detail] of polish) check(ok, what, detail);

  // 5. Missing or broken data: the page shows what the native show prints;
  // without a file the show cannot start, so it fails at once, unasked.
  for (const [name, files] of Object.entries(VARIANTS)) {
    if (name === "no-korvane.wasm") continue;
    const dir = fs.mkdtempSync(path.join(os.tmpdir(), "kv-data-"));
    for (const f of ["kv.dat", "kv.xm"]) {
      const bytes = f in files ? files[f] : dataFile(f);
      if (bytes) fs.writeFileSync(path.join(dir, f), bytes);
    }
    const want = native(["render", "--digests", path.join(dir, "digests.txt"), "--frames", "1"], dir);
    fs.rmSync(dir, { recursive: true, force: true });
    // The note of where the data was looked for names a folder natively and
    // the server in the page: the message is the line before it.
    const note = (text) => text.split("\n").filter((l) => !/^\S+: the data file was /.test(l)).join("\n");
    const message = (note(want.stderr).trim() || want.stdout.trim()).split("\n").pop();
    await open(`/v/${name}/`);
    const missing = Object.values(files).includes(null);
    if (!missing) {
      await until("kv.state === 'ready'", 20000, "the page to be ready");
      await click();
    }
    await until("kv.state === 'ended'", 20000, "the show to fail");
    if (missing) check(await evaluate("document.getElementById('overlay').hidden && kv.clickAt === null"),
      `${name}: nothing offers to start the show`);
    const whole = await evaluate("kv.text()");
    const shown = note(whole);
    const status = await evaluate("kv.exitStatus");
    check(/: the data file was kv\.(dat|xm) on the server, beside the page\n/.test(whole),
      `${name}: the page says where its data came from`, JSON.stringify(whole.slice(-160)));
    check(want.status !== 0 && status === want.status && shown.trimEnd().endsWith(message),
      `${name}: the page shows the native message`, `status ${status} (native ${want.status}), ${JSON.stringify(message)}; the page ends ${JSON.stringify(shown.slice(-120))}`);
  }

  // 6. The page links the site's licences, which carry the notice of every
  // library compiled into it, in the words of its own sources.
  await open("/");
  const licences = await evaluate(`(async () => {
    const a = document.querySelector('a[href="licences.txt"]');
    if (!a) return { linked: false };
    const box = a.getBoundingClientRect();
    const r = await fetch(a.href);
    return { linked: true, onTop: document.elementFromPoint(box.x + 2, box.y + 2) === a, status: r.status,
             text: await r.text() };
  })()`);
  check(licences.linked && licences.onTop && licences.status === 200, "the page links licences.txt where it can be clicked",
    JSON.stringify({ ...licences, text: undefined }));
  for (const [whose, words] of [
    ["korvane's MIT licence", "Copyright (c) 2026 the korvane authors"],
    ["the IJG's required statement", "This software is based in part on the work of the Independent JPEG Group."],
    ["libjpeg-turbo's README.ijg", "LEGAL ISSUES\n============\n\nIn plain English:"],
    ["libjpeg-turbo's BSD licence", "Neither the name of the libjpeg-turbo Project nor the names of its"],
    ["libopenmpt's BSD licence", "Neither the name of the OpenMPT project nor the"],
    ["musl's MIT licence", "musl as a whole is licensed under the following standard MIT license"],
    ["emscripten's licence", "The Emscripten Authors"],
  ])
    check((licences.text || "").includes(words), `licences.txt holds ${whose}`);
  await burstSeek(await playerSection());
  await playerAtRate(144);
  await pausedRecording();
  await frontierRecording();
  check(pageErrors.length === 0, "no uncaught error on any page (the program's end included)", pageErrors.join("; "));
}
