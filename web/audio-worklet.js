// The page's audio sink: plays the interleaved 16-bit stereo the show's
// sound kit mixes on the page's thread, in the order it arrives, and tells
// the page which stream frame it played at which context frame, so that the
// page can say what is heard at any moment. The queue (KvRing) is also the
// page's own when it has no AudioWorklet: page.js loads this file as a plain
// script for it, where only the processor's registration is left out.
"use strict";

// The frames queued between the mixer and the output: a ring of
// interleaved 16-bit stereo that grows if ever it is written past its size.
class KvRing {
  constructor(frames) {
    this.data = new Int16Array(2 * frames);
    this.start = 0; // the frame played next
    this.frames = 0; // frames held
  }

  write(pcm) {
    const n = pcm.length >> 1;
    let size = this.data.length >> 1;
    if (this.frames + n > size) {
      const grown = new Int16Array(2 * Math.max(2 * size, this.frames + n));
      for (let i = 0; i < this.frames; ++i) {
        const k = 2 * ((this.start + i) % size);
        grown[2 * i] = this.data[k];
        grown[2 * i + 1] = this.data[k + 1];
      }
      this.data = grown;
      this.start = 0;
      size = grown.length >> 1;
    }
    const end = (this.start + this.frames) % size;
    const first = Math.min(n, size - end);
    this.data.set(pcm.subarray(0, 2 * first), 2 * end);
    if (first < n) this.data.set(pcm.subarray(2 * first), 0);
    this.frames += n;
  }

  // Plays what it holds into the two channels (right may be null), up to
  // their length; returns the frames played. The rest is left as it was.
  play(left, right) {
    const size = this.data.length >> 1;
    const n = Math.min(left.length, this.frames);
    const data = this.data;
    let k = this.start;
    for (let i = 0; i < n; ++i) {
      left[i] = data[2 * k] / 32768;
      if (right) right[i] = data[2 * k + 1] / 32768;
      if (++k === size) k = 0;
    }
    this.start = k;
    this.frames -= n;
    return n;
  }

  clear() {
    this.start = 0;
    this.frames = 0;
  }
}

// Three seconds of sound, a second more than the page keeps queued.
const KV_RING_SECONDS = 3;

if (typeof registerProcessor === "function") {
  class KvSink extends AudioWorkletProcessor {
    constructor() {
      super();
      this.ring = new KvRing(KV_RING_SECONDS * sampleRate); // the worklet scope's rate
      this.played = 0; // stream frames played since the last reset
      this.flowing = false; // the last block was full: the anchor still holds
      this.held = false; // paused: silence, the queue kept for the resume
      this.sinceReport = 0;
      this.port.onmessage = (e) => {
        if (e.data instanceof Int16Array) {
          this.ring.write(e.data);
        } else if (e.data.reset) {
          this.ring.clear();
          this.played = 0;
          this.flowing = false;
          this.held = false;
        } else if ("hold" in e.data) {
          this.held = e.data.hold;
          this.flowing = false;
        }
      };
    }

    process(inputs, outputs) {
      if (this.held) return true;
      const left = outputs[0][0];
      const n = left.length;
      const before = this.played;
      const i = this.ring.play(left, outputs[0].length > 1 ? outputs[0][1] : null);
      this.played += i;
      this.sinceReport += i;
      // A block that starts the flow again after a gap sets a new anchor; the
      // regular reports also ask the page for more.
      const restarted = i > 0 && !this.flowing;
      this.flowing = i === n;
      if (restarted || this.sinceReport >= 2048) {
        this.sinceReport = 0;
        this.port.postMessage({ stream: before, frame: currentFrame });
      }
      return true;
    }
  }

  registerProcessor("kv-sink", KvSink);
}
