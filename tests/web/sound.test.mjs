// The page's sound in headless Chromium: an audio worklet plays it (no script
// processor), at 44100 Hz it is the harness's mix bit for bit, and at a
// context rate the browser chose instead (48000, 96000, 22050 Hz) it is the
// harness's mix resampled: the right length, at the right pitch, every 24 ms
// of it close to the same mix resampled here by another method.
import assert from "node:assert/strict";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { after, before, describe, test } from "node:test";
import { launch, open, serve, sim, waitEnded } from "./harness.mjs";

let browser, served, tmp;

before(async () => {
  served = await serve();
  browser = await launch();
  tmp = fs.mkdtempSync(path.join(os.tmpdir(), "velmarond-sound-"));
});

after(async () => {
  if (browser) await browser.close();
  if (served) served.server.close();
  if (tmp) fs.rmSync(tmp, { recursive: true, force: true });
});

const inRate = 44100;
// Where frame f's 24 ms start in the stream, in stereo frames.
const start = (f) => Math.floor(((f - 1) * inRate * 24) / 1000);

// Before the page's scripts: the worklet's tap collected, the script
// processors counted, and with `forced` a browser that makes its audio at
// that rate alone, refusing any other as a real one does.
function beforeScripts(forced) {
  window.soundTap = [];
  window.velmarondSoundTap = (m) => window.soundTap.push(m);
  window.scriptProcessors = 0;
  const made = BaseAudioContext.prototype.createScriptProcessor;
  BaseAudioContext.prototype.createScriptProcessor = function (...args) {
    ++window.scriptProcessors;
    return made.apply(this, args);
  };
  if (forced) {
    const Real = window.AudioContext;
    window.AudioContext = class extends Real {
      constructor(options = {}) {
        if (options.sampleRate !== undefined && options.sampleRate !== forced)
          throw new DOMException(`no context at ${options.sampleRate} Hz`, "NotSupportedError");
        super({ ...options, sampleRate: forced });
      }
    };
  }
}

// The harness's mix of `frames` frames of `seed` under `script`, as floats
// (x / 32768) of its two channels.
function harnessMix(seed, script, frames) {
  const scriptFile = path.join(tmp, `script-${seed}.txt`);
  fs.writeFileSync(scriptFile, script);
  const wav = path.join(tmp, `mix-${seed}-${frames}.wav`);
  sim(["--seed", String(seed), "--input", scriptFile, "--frames", String(frames), "--audio", wav]);
  const bytes = fs.readFileSync(wav);
  let at = 12;
  while (bytes.toString("latin1", at, at + 4) !== "data") at += 8 + bytes.readUInt32LE(at + 4);
  const samples = new Int16Array(bytes.buffer.slice(bytes.byteOffset + at + 8,
                                                    bytes.byteOffset + at + 8 + bytes.readUInt32LE(at + 4)));
  assert.equal(samples.length, start(frames + 1) * 2, "the harness mixes 24 ms a frame");
  const left = new Float64Array(samples.length / 2), right = new Float64Array(samples.length / 2);
  for (let i = 0; i < left.length; ++i) {
    left[i] = samples[2 * i] / 32768;
    right[i] = samples[2 * i + 1] / 32768;
  }
  return { left, right };
}

// The page played to its end with the sound started by a click, and what
// its worklet played: both channels without the silence of an empty queue,
// the chunks it was handed, the stereo frames it took from them, and where
// it dropped some.
async function playPage(seed, script, frames, forced) {
  const { page, other } = await open(browser, served.base,
    { seed: String(seed), script, frames: String(frames) },
    `(${beforeScripts})(${JSON.stringify(forced || 0)})`);
  await page.waitForFunction(() => Module.velmarondGame, { timeout: 60000 });
  await page.click("#canvas");
  await page.waitForFunction(() => VelmarondSound.ready, { timeout: 30000 });
  await waitEnded(page);
  // Once the game has ended nothing more comes: the queue runs dry.
  await page.waitForFunction(async () => {
    VelmarondSound.flushTap();
    await new Promise((resolve) => setTimeout(resolve, 100));
    const last = window.soundTap.at(-1);
    return last !== undefined && last.queued === 0;
  }, { timeout: 30000, polling: 200 });
  const got = await page.evaluate(() => {
    const taps = window.soundTap;
    let n = 0;
    for (const m of taps) for (const b of m.played) n += b.length / 2;
    const both = new Float32Array(n * 2);
    let at = 0;
    for (const m of taps) {
      for (const b of m.played) {
        const k = b.length / 2;
        both.set(b.subarray(0, k), at);
        both.set(b.subarray(k), n + at);
        at += k;
      }
    }
    const bytes = new Uint8Array(both.buffer);
    let text = "";
    for (let i = 0; i < bytes.length; i += 0x8000)
      text += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
    const last = taps.at(-1);
    return {
      played: btoa(text),
      received: last.received,
      pulled: last.pulled,
      drops: taps.flatMap((m) => m.drops),
      rate: VelmarondSound.context.sampleRate,
      scriptProcessors: window.scriptProcessors,
    };
  });
  await page.close();
  const raw = Buffer.from(got.played, "base64");
  const both = new Float32Array(raw.buffer, raw.byteOffset, raw.length / 4);
  const n = both.length / 2;
  return { ...got, left: both.subarray(0, n), right: both.subarray(n), log: other };
}

// The stream the worklet took from its queue, out of the harness's mix: from
// the frame its first chunk belongs to (found by its samples), to the end,
// less what it dropped. The page starts queueing at the first click, so the
// first chunk is some frame after the first.
function consumed(mix, played, frames, firstSamples) {
  const total = start(frames + 1);
  const build = (f) => {
    const left = new Float64Array(played.pulled), right = new Float64Array(played.pulled);
    let from = start(f), at = 0;
    for (const drop of [...played.drops, { at: played.pulled, frames: 0 }]) {
      for (; at < drop.at; ++at, ++from) {
        if (from >= total) return null;
        left[at] = mix.left[from];
        right[at] = mix.right[from];
      }
      from += drop.frames;
    }
    return from === total ? { left, right, frame: f } : null;
  };
  const found = [];
  for (let f = 1; f <= frames; ++f) {
    const s = build(f);
    if (s && firstSamples(s)) found.push(s);
  }
  assert.equal(found.length, 1, `the worklet's first chunk is one frame's: ${found.map((s) => s.frame)}`);
  return found[0];
}

// Seed 3's game in its intro and first steps: the music, the guide's sounds,
// a shot. Scripted, so the click that starts the sound is not the game's.
const seed = 3;
const script = "1-299 mouse=0,0\n300-330 up mouse=4,0\n331 lbutton\n332-400 up d\n";

test("at 44100 Hz the worklet plays the harness's mix bit for bit, with no script processor", async () => {
  const frames = 400;
  const mix = harnessMix(seed, script, frames);
  const played = await playPage(seed, script, frames);
  assert.equal(played.rate, 44100);
  assert.equal(played.scriptProcessors, 0, "no ScriptProcessorNode is made");
  assert.deepEqual(played.log.filter((l) => /ScriptProcessor/i.test(l)), []);
  // Every sample taken is played as it is: nothing resampled, nothing lost.
  assert.equal(played.left.length, played.pulled);
  const bitForBit = (s) => s.left.every((v, i) => Math.fround(v) === played.left[i]) &&
                           s.right.every((v, i) => Math.fround(v) === played.right[i]);
  const stream = consumed(mix, played, frames, bitForBit);
  assert.ok(frames - stream.frame > 200, `most of the game is heard (from frame ${stream.frame})`);
  // The mix is not silence: the comparison means something.
  assert.ok(stream.left.some((v) => Math.abs(v) > 0.05));
  console.log(`44100 Hz: ${played.received} chunks from frame ${stream.frame}, ` +
              `${played.drops.length} dropped`);
});

// The harness's stream resampled here, another way than the worklet's: each
// output sample summed straight from a Blackman-windowed sinc of 256 taps in
// doubles (no table), its cutoff at 90% of the lower rate's Nyquist.
function reference(x, inHz, outHz, count) {
  const scale = Math.min(1, outHz / inHz);
  const fc = 0.9 * scale;
  const half = Math.ceil(128 / scale);
  const out = new Float64Array(count);
  for (let j = 0; j < count; ++j) {
    const t = (j * inHz) / outHz;
    const i = Math.floor(t);
    let y = 0;
    for (let n = Math.max(0, i - half + 1); n <= i + half && n < x.length; ++n) {
      const d = t - n;
      const w = 0.42 + 0.5 * Math.cos((Math.PI * d) / half) + 0.08 * Math.cos((2 * Math.PI * d) / half);
      const a = Math.PI * fc * d;
      y += x[n] * fc * (d === 0 ? 1 : Math.sin(a) / a) * w;
    }
    out[j] = y;
  }
  return out;
}

describe("at a rate the browser chose, the mix is resampled to it", () => {
  for (const rate of [48000, 96000, 22050]) {
    test(`${rate} Hz: the right length, and each 24 ms close to the mix resampled another way`, async () => {
      const frames = 360;
      const mix = harnessMix(seed, script, frames);
      const played = await playPage(seed, script, frames, rate);
      assert.equal(played.rate, rate, "the page takes the rate the browser gives");
      assert.equal(played.scriptProcessors, 0);
      // The output's length is the input's at the new rate, less the
      // resampler's lookahead (under two milliseconds).
      const expected = (played.pulled * rate) / inRate;
      assert.ok(Math.abs(played.left.length - expected) <= rate / 500,
                `${played.left.length} samples played for ${played.pulled} taken (${expected} expected)`);
      // The first chunk's frame: where the start of the output matches the
      // reference best (a few ms are enough to tell).
      const head = Math.floor(rate * 0.03);
      const stream = consumed(mix, played, frames, (s) => {
        if (s.left.slice(0, Math.ceil(head * inRate / rate)).every((v) => v === 0)) return false;
        const r = reference(s.left.subarray(0, Math.ceil(head * inRate / rate) + 300), inRate, rate, head);
        let e = 0, p = 0;
        for (let j = 0; j < head; ++j) { e += (played.left[j] - r[j]) ** 2; p += r[j] ** 2; }
        return e < p * 1e-3;
      });
      const count = played.left.length;
      const refs = [reference(stream.left, inRate, rate, count), reference(stream.right, inRate, rate, count)];
      // Every 24 ms block: its error 40 dB under the block's signal (or
      // under the stream's loudest block, for a near-silent one). A wrong
      // ratio, a pitch, a chunk lost or played twice, a click at a join, each
      // puts some block near 0 dB.
      const block = Math.round(rate * 0.024);
      let loudest = 0;
      const blocks = [];
      for (let b = 0; b + block <= count; b += block) {
        let p = 0, e = 0;
        for (const [k, out] of [played.left, played.right].entries()) {
          for (let j = b; j < b + block; ++j) {
            p += refs[k][j] ** 2;
            e += (out[j] - refs[k][j]) ** 2;
          }
        }
        blocks.push({ at: b, p, e });
        loudest = Math.max(loudest, p);
      }
      let worst = Infinity, signal = 0, error = 0;
      for (const { at, p, e } of blocks) {
        signal += p;
        error += e;
        const snr = 10 * Math.log10(Math.max(p, loudest * 1e-4) / Math.max(e, 1e-30));
        worst = Math.min(worst, snr);
        assert.ok(snr > 40, `the block at ${(at / rate).toFixed(3)} s: ${snr.toFixed(1)} dB`);
      }
      assert.ok(loudest > 1e-2 * block, "the mix is not silence");
      console.log(`${rate} Hz: ${played.received} chunks from frame ${stream.frame}, ` +
                  `${played.drops.length} dropped; SNR ${(10 * Math.log10(signal / error)).toFixed(1)} dB ` +
                  `over all, ${worst.toFixed(1)} dB in the worst 24 ms`);
    });
  }
});

// The worklet's module is one of the files kept for offline: with the
// network gone, a click still starts the sound.
test("offline, after one visit, the click starts the sound", async () => {
  const own = await serve();  // to be stopped: offline mode does not reach the worker
  let stopped = false;
  const stop = () => new Promise((resolve) => {
    if (stopped) return resolve();
    stopped = true;
    own.server.close(resolve);
    own.server.closeAllConnections();
  });
  const { page, other } = await open(browser, own.base, { seed: "3" }, `(${beforeScripts})(0)`);
  try {
    await page.waitForFunction(async () => {
      const reg = await navigator.serviceWorker.ready;
      if (!reg.active || reg.active.state !== "activated") return false;
      const cache = await caches.open("velmarond");
      return (await cache.match("sound-worklet.js")) !== undefined;
    }, { timeout: 60000 });
    await stop();
    await page.setOfflineMode(true);
    await page.reload();
    await page.waitForFunction(() => Module.velmarondGame, { timeout: 60000 });
    assert.ok(await page.evaluate(() => navigator.serviceWorker.controller !== null), "the worker answered");
    await page.click("#canvas");
    await page.waitForFunction(() => VelmarondSound.ready, { timeout: 30000 });
    // The game's chunks come and are played.
    await page.waitForFunction(() => window.soundTap.some((m) => m.pulled > 0) || (VelmarondSound.flushTap(), false),
                               { timeout: 30000, polling: 200 });
    assert.equal(await page.evaluate(() => VelmarondSound.context.state), "running");
  } finally {
    await page.close();
    await stop();
  }
  assert.deepEqual(other.filter((l) => /sound/.test(l)), [], "no warning about the sound");
});
