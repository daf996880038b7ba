// The page's resampler measured under Node: web/sound-worklet.js's processor
// fed sines in the frames' chunks (1058 and 1059 stereo frames at 44100 Hz)
// and its output set against the ideal sine at the context's rate. Prints,
// for each rate, the signal-to-noise ratio of each tone (the error is every
// difference from the ideal: images, aliases, passband ripple, the kernel's
// tabling, float rounding), and the cost of a second of sound.
//   node bench/resampler_quality.mjs
import fs from "node:fs";
import path from "node:path";
import { fileURLToPath } from "node:url";
import vm from "node:vm";

const here = path.dirname(fileURLToPath(import.meta.url));
const source = fs.readFileSync(path.join(here, "../web/sound-worklet.js"), "utf8");

function processorAt(rate) {
  let made = null;
  const context = {
    sampleRate: rate,
    AudioWorkletProcessor: class { constructor() { this.port = { postMessage() {} }; } },
    registerProcessor: (name, cls) => { made = cls; },
  };
  vm.runInNewContext(source + "\nthis.Resampler = Resampler;", context);
  const p = new made({ processorOptions: { inputRate: 44100 } });
  p.Resampler = context.Resampler;
  return p;
}

// The resampler alone, fed the sine in floats (no int16 rounding), in the
// same chunks: its own error.
function runFloat(rate, hz, seconds) {
  const resampler = new (processorAt(rate).Resampler)(44100, rate);
  const total = Math.floor(seconds * 44100);
  let fed = 0, frame = 0, left = 0;
  const source = {
    pull(l, r, at, count) {
      if (left === 0) {
        if (fed >= total) return 0;
        left = chunkLength(++frame);
      }
      const n = Math.min(count, left);
      for (let i = 0; i < n; ++i) {
        l[at + i] = 0.5 * Math.sin((2 * Math.PI * hz * (fed + i)) / 44100);
        r[at + i] = -l[at + i];
      }
      fed += n;
      left -= n;
      return n;
    },
  };
  const out = new Float32Array(Math.floor(seconds * rate));
  const dummy = new Float32Array(out.length);
  let j = 0;
  while (j < out.length) {
    const stop = resampler.render(out, dummy, j, Math.min(out.length, j + 128), source);
    if (stop === j) break;
    j = stop;
  }
  return out.subarray(0, j);
}

function chunkLength(frame) {
  return Math.floor((frame * 44100 * 24) / 1000) - Math.floor(((frame - 1) * 44100 * 24) / 1000);
}

// `seconds` of a sine of `hz` at amplitude 0.5 (as int16) through the processor at `rate`.
function run(rate, hz, seconds) {
  const p = processorAt(rate);
  const out = [];
  let n = 0, frame = 0, fed = 0;
  const total = Math.floor(seconds * 44100);
  const amp = 16384;
  while (fed < total) {
    const len = chunkLength(++frame);
    const chunk = new Int16Array(len * 2);
    for (let i = 0; i < len; ++i) {
      const v = Math.round(amp * Math.sin((2 * Math.PI * hz * (fed + i)) / 44100));
      chunk[2 * i] = v;
      chunk[2 * i + 1] = -v;
    }
    fed += len;
    p.take(chunk);
    // Played as the audio thread would, a quantum at a time, keeping the
    // queue short so nothing is dropped.
    while (p.queued > 2048) {
      const l = new Float32Array(128), r = new Float32Array(128);
      p.process([], [[l, r]]);
      out.push(l);
      n += 128;
    }
  }
  const left = new Float32Array(n);
  let at = 0;
  for (const b of out) { left.set(b, at); at += 128; }
  return left;
}

// The output against the ideal sine, past the first and last 50 ms. The
// input's own int16 rounding counts as error too: the 44100 Hz row, played
// as it is, shows that floor.
function snr(left, rate, hz) {
  const amp = 16384 / 32768;
  let s = 0, e = 0;
  const from = Math.floor(rate * 0.05), to = left.length - Math.floor(rate * 0.05);
  for (let j = from; j < to; ++j) {
    const ideal = amp * Math.sin((2 * Math.PI * hz * j) / rate);
    s += ideal * ideal;
    e += (left[j] - ideal) ** 2;
  }
  return 10 * Math.log10(s / e);
}

// The level, against the input's, of what a tone of `hz` puts at `at` Hz in
// the output (an image going up, an alias going down), past the first 50 ms.
function leak(rate, hz, at) {
  const out = runFloat(rate, hz, 1);
  let c = 0, q = 0, n = 0;
  for (let j = Math.floor(rate * 0.05); j < out.length; ++j, ++n) {
    c += out[j] * Math.cos((2 * Math.PI * at * j) / rate);
    q += out[j] * Math.sin((2 * Math.PI * at * j) / rate);
  }
  return 20 * Math.log10((2 * Math.hypot(c, q)) / n / 0.5);
}

const tones = [100, 1000, 5000, 10000, 15000, 17000, 18000, 19000];
for (const rate of [44100, 48000, 96000, 32000, 22050, 44101]) {
  const row = [], alone = [];
  for (const hz of tones) {
    if (hz > 0.45 * Math.min(rate, 44100)) continue;
    row.push(`${hz} Hz ${snr(run(rate, hz, 2), rate, hz).toFixed(1)}`);
    if (rate !== 44100) alone.push(`${hz} Hz ${snr(runFloat(rate, hz, 2), rate, hz).toFixed(1)}`);
  }
  const t0 = process.hrtime.bigint();
  run(rate, 1000, 10);
  const ms = Number(process.hrtime.bigint() - t0) / 1e6 / 10;
  console.log(`${rate} Hz: int16 in, SNR dB ${row.join(", ")}; ${ms.toFixed(1)} ms of CPU a second of sound`);
  if (alone.length) console.log(`  the resampler alone, float in, SNR dB ${alone.join(", ")}`);
}

for (const [rate, hz, at] of [[48000, 20500, 23600], [48000, 21500, 22600], [96000, 21000, 23100],
                              [22050, 15000, 7050], [22050, 12000, 10050], [32000, 20000, 12000]]) {
  console.log(`${rate} Hz: a ${hz} Hz tone at ${at} Hz, ${leak(rate, hz, at).toFixed(1)} dB`);
}
