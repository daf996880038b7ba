// The game's sound on the audio thread: the frames' chunks of 16-bit stereo
// at 44100 Hz queued as they come from the page (sound.js), played in order,
// silence while the queue is empty, and what lags more than a quarter of a
// second behind dropped, so the sound stays with the picture. At 44100 Hz the
// samples go out as they are (x / 32768); at any other rate the stream is
// resampled to the context's rate.
//
// The resampler is a windowed sinc: 64 taps (more when the rate goes down, so
// the filter stays as sharp against the lower rate), a Kaiser window of beta
// 9 (about 90 dB against images and aliases), the cutoff at 90% of the lower
// rate's Nyquist. The position in the input is kept exactly, as a whole
// sample and a fraction over the reduced ratio's denominator, so it never
// drifts; for the usual rates (a denominator up to 1024: 48000 Hz is 160)
// the kernel is tabled at each of those fractions exactly, for any other at
// 512 phases a sample read between two phases linearly. The last samples of one chunk are the history of the next:
// the stream is filtered as one, with no joins to hear.
"use strict";

const HALF_TAPS = 32;
const PHASES = 512;
const EXACT_PHASES = 1024;
const BETA = 9;
const CUTOFF = 0.9;

// The zeroth-order modified Bessel function of the first kind, by its series.
function besselI0(x) {
  let sum = 1, term = 1;
  const q = (x * x) / 4;
  for (let k = 1; k < 64; ++k) {
    term *= q / (k * k);
    sum += term;
    if (term < sum * 1e-17) break;
  }
  return sum;
}

function gcd(a, b) {
  while (b) [a, b] = [b, a % b];
  return a;
}

class Resampler {
  constructor(inRate, outRate) {
    const g = gcd(inRate, outRate);
    this.step = inRate / g;  // input samples each output sample advances, over den
    this.den = outRate / g;
    // Going down, the filter's cutoff follows the output's Nyquist and its
    // length grows with the ratio, so the transition keeps its sharpness.
    const scale = Math.min(1, outRate / inRate);
    const half = Math.ceil(HALF_TAPS / scale);
    this.half = half;
    this.taps = 2 * half;
    const fc = CUTOFF * scale;  // in cycles per input sample, times two
    const norm = besselI0(BETA);
    // table[p * taps + k] = h(p / phases - (k - half + 1)): the weight of the
    // input sample k - half + 1 places after the position's whole sample.
    this.exact = this.den <= EXACT_PHASES;
    const phases = this.exact ? this.den : PHASES;
    const rows = this.exact ? this.den : PHASES + 1;
    this.table = new Float32Array(rows * this.taps);
    for (let p = 0; p < rows; ++p) {
      for (let k = 0; k < this.taps; ++k) {
        const x = p / phases - (k - half + 1);
        const r = x / half;
        const w = Math.abs(r) >= 1 ? 0 : besselI0(BETA * Math.sqrt(1 - r * r)) / norm;
        const a = Math.PI * fc * x;
        this.table[p * this.taps + k] = fc * (x === 0 ? 1 : Math.sin(a) / a) * w;
      }
    }
    // The input: two channels from the sample half - 1 before the position.
    // It starts with that much silence, so the first sample played is the
    // stream's first.
    this.capacity = this.taps + 4096;
    this.left = new Float32Array(this.capacity);
    this.right = new Float32Array(this.capacity);
    this.filled = half - 1;
    this.pos = half - 1;  // the position's whole sample, in the buffer
    this.frac = 0;        // and its fraction, over den
    this.coef = new Float32Array(this.taps);
  }

  // Fills out[from..to) from `source` (pull(left, right, at, count) -> how
  // many it gave); returns where it stopped for want of input.
  render(outL, outR, from, to, source) {
    const taps = this.taps, table = this.table, coef = this.coef;
    const left = this.left, right = this.right;
    for (let j = from; j < to; ++j) {
      // The position's whole sample and the half after it must be in.
      if (this.pos + this.half >= this.filled) {
        // Only what the rest of this quantum needs is taken from the queue,
        // so what waits there is what lags.
        const need = this.pos + this.half + 1 - this.filled +
                     Math.ceil(((to - j) * this.step) / this.den);
        if (this.filled + need > this.capacity) {
          const keep = this.pos - this.half + 1;
          left.copyWithin(0, keep, this.filled);
          right.copyWithin(0, keep, this.filled);
          this.filled -= keep;
          this.pos -= keep;
        }
        this.filled += source.pull(left, right, this.filled, Math.min(need, this.capacity - this.filled));
        if (this.pos + this.half >= this.filled) return j;
      }
      const base = this.pos - this.half + 1;
      let l = 0, r = 0;
      if (this.exact) {
        const a = this.frac * taps;
        for (let k = 0; k < taps; ++k) {
          l += table[a + k] * left[base + k];
          r += table[a + k] * right[base + k];
        }
      } else {
        const phase = (this.frac * PHASES) / this.den;
        const p = Math.floor(phase);
        const t = phase - p;
        const a = p * taps, b = a + taps;
        for (let k = 0; k < taps; ++k) coef[k] = table[a + k] + (table[b + k] - table[a + k]) * t;
        for (let k = 0; k < taps; ++k) {
          l += coef[k] * left[base + k];
          r += coef[k] * right[base + k];
        }
      }
      outL[j] = l;
      outR[j] = r;
      this.frac += this.step;
      while (this.frac >= this.den) {
        this.frac -= this.den;
        ++this.pos;
      }
    }
    return to;
  }
}

class SoundProcessor extends AudioWorkletProcessor {
  constructor(options) {
    super();
    const o = (options && options.processorOptions) || {};
    this.inRate = o.inputRate || 44100;
    const outRate = Math.round(sampleRate);
    this.resampler = outRate === this.inRate ? null : new Resampler(this.inRate, outRate);
    this.queue = [];
    this.head = 0;    // stereo frames of queue[0] already played
    this.queued = 0;  // stereo frames queued and not yet played
    this.maxLag = Math.floor(this.inRate / 4);
    // The tests' tap: what is played, posted back with where it came from.
    // Off for players (a single test of a field a quantum).
    this.tap = o.tap ? { received: 0, pulled: 0, out: [], drops: [] } : null;
    this.port.onmessage = (e) => {
      if (e.data instanceof Int16Array) this.take(e.data);
      else if (e.data === "flush" && this.tap) this.flush();
    };
  }

  take(chunk) {
    if (chunk.length < 2) return;
    this.queue.push(chunk);
    this.queued += chunk.length >> 1;
    if (this.tap) ++this.tap.received;
    while (this.queued > this.maxLag && this.queue.length > 1) {
      const dropped = (this.queue.shift().length >> 1) - this.head;
      this.queued -= dropped;
      this.head = 0;
      if (this.tap) this.tap.drops.push({ at: this.tap.pulled, frames: dropped });
    }
  }

  // Up to `count` stereo frames of the queue into left/right from `at`.
  pull(left, right, at, count) {
    let given = 0;
    while (given < count && this.queue.length > 0) {
      const chunk = this.queue[0];
      const frames = chunk.length >> 1;
      const n = Math.min(count - given, frames - this.head);
      for (let i = 0, s = this.head * 2; i < n; ++i, s += 2) {
        left[at + given + i] = chunk[s] / 32768;
        right[at + given + i] = chunk[s + 1] / 32768;
      }
      given += n;
      this.head += n;
      if (this.head === frames) {
        this.queue.shift();
        this.head = 0;
      }
    }
    this.queued -= given;
    if (this.tap) this.tap.pulled += given;
    return given;
  }

  process(inputs, outputs) {
    const out = outputs[0];
    const left = out[0], right = out.length > 1 ? out[1] : new Float32Array(left.length);
    const n = left.length;
    const played = this.resampler
      ? this.resampler.render(left, right, 0, n, this)
      : this.pull(left, right, 0, n);
    left.fill(0, played);
    right.fill(0, played);
    if (this.tap && played > 0) {
      const copy = new Float32Array(played * 2);
      copy.set(left.subarray(0, played), 0);
      copy.set(right.subarray(0, played), played);
      this.tap.out.push(copy);
    }
    return true;
  }

  // Everything played since the last flush (each quantum's left then right,
  // silence left out), how many chunks came and how many of their frames
  // were taken, and where whole chunks were dropped.
  flush() {
    const tap = this.tap;
    const buffers = tap.out.map((b) => b.buffer);
    this.port.postMessage({ played: tap.out, received: tap.received, pulled: tap.pulled,
                            drops: tap.drops, queued: this.queued }, buffers);
    tap.out = [];
    tap.drops = [];
  }
}

registerProcessor("velmarond-sound", SoundProcessor);
