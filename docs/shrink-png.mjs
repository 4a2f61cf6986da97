// Writes a PNG again as small as it goes without changing a pixel: an
// indexed picture when it has 256 colours or fewer, else RGB, with the row
// filter (the same for every row) that deflates best at level 9. Browser
// screenshots and fast encoders leave a third or more on the table.
//
//   node docs/shrink-png.mjs IN.png OUT.png
import fs from "node:fs";
import { deflateSync } from "node:zlib";

import { decodePng } from "../web/test/png.mjs";

const [input, output] = process.argv.slice(2);
if (!input || !output) {
  console.error("usage: node docs/shrink-png.mjs IN.png OUT.png");
  process.exit(2);
}

// The pixels as RGB rows (alpha dropped).
function decode(buf) {
  const { width, height, channels, px } = decodePng(buf);
  const rows = [];
  for (let y = 0; y < height; ++y) {
    const rgb = new Uint8Array(width * 3);
    for (let i = 0; i < width; ++i)
      rgb.set(px.subarray((y * width + i) * channels, (y * width + i) * channels + 3), i * 3);
    rows.push(rgb);
  }
  return { width, height, rows };
}

function paeth(a, b, c) {
  const p = a + b - c;
  const pa = Math.abs(p - a), pb = Math.abs(p - b), pc = Math.abs(p - c);
  return pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
}

// Rows of `bpp`-byte pixels, each behind the filter's byte, deflated.
function pack(rows, bpp, filter) {
  const stride = rows[0].length;
  const out = new Uint8Array(rows.length * (stride + 1));
  let prev = new Uint8Array(stride);
  rows.forEach((r, y) => {
    const o = y * (stride + 1);
    out[o] = filter;
    for (let x = 0; x < stride; ++x) {
      const a = x >= bpp ? r[x - bpp] : 0;
      const b = prev[x];
      const c = x >= bpp ? prev[x - bpp] : 0;
      out[o + 1 + x] = r[x] - [0, a, b, (a + b) >> 1, paeth(a, b, c)][filter];
    }
    prev = r;
  });
  return deflateSync(out, { level: 9 });
}

const CRC = new Int32Array(256).map((_, n) => {
  let c = n;
  for (let k = 0; k < 8; ++k) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
  return c;
});
function chunk(type, body) {
  const head = Buffer.alloc(8);
  head.writeUInt32BE(body.length, 0);
  head.write(type, 4, "ascii");
  let crc = -1;
  for (const byte of Buffer.concat([head.subarray(4), body])) crc = CRC[(crc ^ byte) & 255] ^ (crc >>> 8);
  const tail = Buffer.alloc(4);
  tail.writeUInt32BE((crc ^ -1) >>> 0, 0);
  return Buffer.concat([head, body, tail]);
}

const { width, height, rows } = decode(fs.readFileSync(input));
const colours = new Map();
for (const r of rows)
  for (let i = 0; i < r.length && colours.size <= 256; i += 3) {
    const key = (r[i] << 16) | (r[i + 1] << 8) | r[i + 2];
    if (!colours.has(key)) colours.set(key, colours.size);
  }
const indexed = colours.size <= 256;
let body = rows;
if (indexed)
  body = rows.map((r) => Uint8Array.from({ length: width }, (_, i) => colours.get((r[3 * i] << 16) | (r[3 * i + 1] << 8) | r[3 * i + 2])));
const bpp = indexed ? 1 : 3;
let best = null;
for (const filter of indexed ? [0] : [0, 1, 2, 4]) {
  const data = pack(body, bpp, filter);
  if (!best || data.length < best.length) best = data;
}
const ihdr = Buffer.alloc(13);
ihdr.writeUInt32BE(width, 0);
ihdr.writeUInt32BE(height, 4);
ihdr[8] = 8;
ihdr[9] = indexed ? 3 : 2;
const parts = [Buffer.from([137, 80, 78, 71, 13, 10, 26, 10]), chunk("IHDR", ihdr)];
if (indexed) {
  const plte = Buffer.alloc(3 * colours.size);
  for (const [key, i] of colours) plte.set([key >> 16, (key >> 8) & 255, key & 255], 3 * i);
  parts.push(chunk("PLTE", plte));
}
parts.push(chunk("IDAT", best), chunk("IEND", Buffer.alloc(0)));
fs.writeFileSync(output + ".tmp", Buffer.concat(parts));
fs.renameSync(output + ".tmp", output);
console.log(`${output}: ${width}x${height}, ${indexed ? colours.size + " colours" : "RGB"}, ` +
  `${fs.statSync(output).size} bytes (from ${fs.statSync(input).size})`);
