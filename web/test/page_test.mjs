// The browser test: serves the site on 127.0.0.1 and drives Debian's
// chromium, headless, through the DevTools protocol. It checks that the
// page's frame digests equal native `kvtool render --digests` at three song
// positions; that after a click the show runs in real time, its song
// position advancing with the audio clock; that a screenshot of it is not
// blank; that Escape brings the closing text; that a missing kv.xm gives
// the native message; and that the page links the site's licences. Exit 77
// (skipped) when there is no site to test.
//
//   node page_test.mjs --site DIR --kvtool PATH --data DIR --out DIR [--chromium PATH]
import { spawn, execFileSync } from "node:child_process";
import fs from "node:fs";
import http from "node:http";
import os from "node:os";
import path from "node:path";
import { createRequire } from "node:module";
import { inflateSync } from "node:zlib";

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
  "no-kv.dat": { "kv.dat": null },
  "no-kv.xm": { "kv.xm": null },
  "kv.xm-not-a-module": { "kv.xm": dataFile("kv.dat").subarray(0, 3000) },
  "kv.dat-cut-short": { "kv.dat": dataFile("kv.dat").subarray(0, 100000) },
};

const TYPES = { ".html": "text/html", ".js": "text/javascript", ".wasm": "application/wasm" };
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

// The browser, with a fresh profile; DevTools on a port it picks itself.
const profile = fs.mkdtempSync(path.join(os.tmpdir(), "kv-chromium-"));
const browser = spawn(
  opt.chromium,
  [
    "--headless", "--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run",
    "--disable-background-networking", "--disable-component-update", "--disable-sync",
    "--autoplay-policy=user-gesture-required", "--window-size=800,600",
    `--user-data-dir=${profile}`, "--remote-debugging-port=0", "about:blank",
  ],
  // Its own process group, so that its helpers end with it.
  { stdio: ["ignore", "ignore", "pipe"], detached: true },
);
// The browser goes first; its profile once it has stopped writing there.
async function shutdown() {
  if (browser.exitCode === null) {
    const gone = new Promise((r) => browser.once("exit", r));
    process.kill(-browser.pid, "SIGKILL");
    await gone;
  }
  server.close();
  try {
    fs.rmSync(profile, { recursive: true, force: true, maxRetries: 5, retryDelay: 100 });
  } catch (e) {
    console.log(`note: could not remove ${profile}: ${e.message}`);
  }
}

const devtools = await new Promise((resolve, reject) => {
  let err = "";
  const timer = setTimeout(() => reject(new Error("chromium did not start:\n" + err)), 30000);
  browser.stderr.on("data", (d) => {
    err += d;
    const m = /DevTools listening on (ws:\/\/\S+)/.exec(err);
    if (m) {
      clearTimeout(timer);
      resolve(m[1]);
    }
  });
  browser.on("exit", (code) => reject(new Error(`chromium exited (${code}):\n${err}`)));
});

// One DevTools session on a page target.
const ws = new WebSocket(devtools, { perMessageDeflate: false, maxPayload: 256 * 1024 * 1024 });
await new Promise((r, j) => (ws.once("open", r), ws.once("error", j)));
let nextId = 1;
const pending = new Map();
const consoleLines = [];
ws.on("message", (raw) => {
  const msg = JSON.parse(raw);
  if (msg.id && pending.has(msg.id)) {
    const { resolve, reject } = pending.get(msg.id);
    pending.delete(msg.id);
    msg.error ? reject(new Error(JSON.stringify(msg.error))) : resolve(msg.result);
  } else if (msg.method === "Runtime.consoleAPICalled") {
    consoleLines.push(msg.params.args.map((a) => a.value).join(" "));
  }
});
function send(method, params = {}, sessionId) {
  const id = nextId++;
  ws.send(JSON.stringify({ id, method, params, sessionId }));
  return new Promise((resolve, reject) => pending.set(id, { resolve, reject }));
}
const { targetId } = await send("Target.createTarget", { url: "about:blank" });
const { sessionId } = await send("Target.attachToTarget", { targetId, flatten: true });
const page = (method, params) => send(method, params, sessionId);
await page("Runtime.enable");
await page("Page.enable");
await page("Emulation.setDeviceMetricsOverride", { width: 800, height: 600, deviceScaleFactor: 1, mobile: false });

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
async function open(url) {
  await page("Page.navigate", { url: site + url });
  await until("typeof kv === 'object' && document.readyState === 'complete'", 20000, "the page to load");
}
async function click() {
  for (const type of ["mousePressed", "mouseReleased"])
    await page("Input.dispatchMouseEvent", { type, x: 400, y: 300, button: "left", clickCount: 1 });
}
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

// A PNG screenshot's pixels: 8-bit RGB or RGBA, not interlaced.
function decodePng(buf) {
  let pos = 8;
  let width = 0, height = 0, channels = 0;
  const idat = [];
  while (pos < buf.length) {
    const len = buf.readUInt32BE(pos);
    const type = buf.toString("ascii", pos + 4, pos + 8);
    const data = buf.subarray(pos + 8, pos + 8 + len);
    if (type === "IHDR") {
      width = data.readUInt32BE(0);
      height = data.readUInt32BE(4);
      channels = { 2: 3, 6: 4 }[data[9]];
      if (data[8] !== 8 || !channels || data[12] !== 0) throw new Error("unexpected PNG format");
    } else if (type === "IDAT") idat.push(data);
    pos += 12 + len;
  }
  const raw = inflateSync(Buffer.concat(idat));
  const stride = width * channels;
  const px = Buffer.alloc(height * stride);
  for (let y = 0; y < height; ++y) {
    const f = raw[y * (stride + 1)];
    const line = raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1));
    for (let x = 0; x < stride; ++x) {
      const a = x >= channels ? px[y * stride + x - channels] : 0;
      const b = y > 0 ? px[(y - 1) * stride + x] : 0;
      const c = x >= channels && y > 0 ? px[(y - 1) * stride + x - channels] : 0;
      let p = a + b - c;
      const pred = [0, a, b, (a + b) >> 1, Math.abs(p - a) <= Math.abs(p - b) && Math.abs(p - a) <= Math.abs(p - c) ? a : Math.abs(p - b) <= Math.abs(p - c) ? b : c][f];
      px[y * stride + x] = (line[x] + pred) & 255;
    }
  }
  return { width, height, channels, px };
}

try {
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
    if (at === "1:16") check(text.startsWith(r.stdout) && /\n\.{42}C:/.test(r.stdout),
      "the page's console prints what korvane prints", JSON.stringify(text.slice(0, 120)));
  }

  // 2. A real-time run after a click: frames, the audio clock, a screenshot, Escape.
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

  await page("Input.dispatchKeyEvent", { type: "keyDown", key: "Escape", code: "Escape", windowsVirtualKeyCode: 27 });
  await page("Input.dispatchKeyEvent", { type: "keyUp", key: "Escape", code: "Escape", windowsVirtualKeyCode: 27 });
  await until("kv.state === 'ended'", 10000, "the show to end after Escape");
  const closing = native(["render", "--digests", "/dev/null", "--frames", "1"]).stdout.split(/\.{42}/)[1];
  const text = await evaluate("kv.text()");
  check((await evaluate("kv.exitStatus")) === 0 && text === closing, "Escape ends the show with its closing text",
    JSON.stringify(text));

  // 3. Without WebAudio the show plays silently at the same pace.
  await page("Page.addScriptToEvaluateOnNewDocument", {
    source: "delete window.AudioContext; delete window.webkitAudioContext;",
  }).then(({ identifier }) => (noAudio = identifier));
  await open("/");
  await until("kv.state === 'ready'", 20000, "the page to be ready");
  await click();
  await until("kv.frames > 0", 20000, "the first frame of a silent run");
  await sleep(500);
  const c = await evaluate("({p: kv.position(), t: performance.now(), kind: kv.audioKind})");
  await sleep(2000);
  const d = await evaluate("({p: kv.position(), t: performance.now()})");
  const silentRatio = (d.p.heard - c.p.heard) / 44100 / ((d.t - c.t) / 1000);
  check(c.kind === "none" && silentRatio > 0.8 && silentRatio < 1.2 && rows(d.p) > rows(c.p),
    "without WebAudio the song advances in real time",
    `audio ${c.kind}, ${silentRatio.toFixed(2)} s of song a second, ${c.p.order}:${c.p.row} -> ${d.p.order}:${d.p.row}`);
  await page("Page.removeScriptToEvaluateOnNewDocument", { identifier: noAudio });

  // 4. Missing or broken data: the page shows what the native show prints.
  for (const [name, files] of Object.entries(VARIANTS)) {
    const dir = fs.mkdtempSync(path.join(os.tmpdir(), "kv-data-"));
    for (const f of ["kv.dat", "kv.xm"]) {
      const bytes = f in files ? files[f] : dataFile(f);
      if (bytes) fs.writeFileSync(path.join(dir, f), bytes);
    }
    const want = native(["render", "--digests", "/dev/null", "--frames", "1"], dir);
    fs.rmSync(dir, { recursive: true, force: true });
    const message = (want.stderr.trim() || want.stdout.trim()).split("\n").pop();
    await open(`/v/${name}/`);
    await until("kv.state === 'ready'", 20000, "the page to be ready");
    await click();
    await until("kv.state === 'ended'", 20000, "the show to fail");
    const shown = await evaluate("kv.text()");
    const status = await evaluate("kv.exitStatus");
    check(want.status !== 0 && status === want.status && shown.trimEnd().endsWith(message),
      `${name}: the page shows the native message`, `status ${status} (native ${want.status}), ${JSON.stringify(message)}`);
  }

  // 5. The page links the site's licences, which carry the notice of every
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
} catch (e) {
  check(false, "the browser test ran to its end", e.stack || String(e));
}
await shutdown();
console.log(`${passes} passed, ${failures} failed`);
process.exit(failures ? 1 : 0);
