// The page's audio sink: plays the interleaved 16-bit stereo the show's
// sound kit mixes on the page's thread, in the order it arrives, and tells
// the page which stream frame it played at which context frame, so that the
// page can say what is heard at any moment.
class KvSink extends AudioWorkletProcessor {
  constructor() {
    super();
    this.queue = [];
    this.offset = 0; // frames of queue[0] already played
    this.played = 0; // stream frames played since the last reset
    this.flowing = false; // the last block was full: the anchor still holds
    this.sinceReport = 0;
    this.port.onmessage = (e) => {
      if (e.data instanceof Int16Array) {
        this.queue.push(e.data);
      } else if (e.data.reset) {
        this.queue = [];
        this.offset = 0;
        this.played = 0;
        this.flowing = false;
      }
    };
  }

  process(inputs, outputs) {
    const left = outputs[0][0];
    const right = outputs[0].length > 1 ? outputs[0][1] : null;
    const n = left.length;
    const before = this.played;
    let i = 0;
    while (i < n && this.queue.length > 0) {
      const chunk = this.queue[0];
      const frames = chunk.length >> 1;
      let k = this.offset;
      for (; i < n && k < frames; ++i, ++k) {
        left[i] = chunk[2 * k] / 32768;
        if (right) right[i] = chunk[2 * k + 1] / 32768;
      }
      if (k === frames) {
        this.queue.shift();
        this.offset = 0;
      } else {
        this.offset = k;
      }
    }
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
