// The sound worklet's queue under Node, fed its chunks directly: silence when
// it is empty, and past a quarter of a second behind the oldest chunks
// dropped whole (the rest of one half played with them), so what plays next
// is the start of the oldest chunk kept.
import assert from "node:assert/strict";
import fs from "node:fs";
import path from "node:path";
import { test } from "node:test";
import vm from "node:vm";
import { root } from "./harness.mjs";

const source = fs.readFileSync(path.join(root, "web/sound-worklet.js"), "utf8");

function processorAt(rate) {
  let made = null;
  vm.runInNewContext(source, {
    sampleRate: rate,
    AudioWorkletProcessor: class { constructor() { this.port = { postMessage() {} }; } },
    registerProcessor: (name, cls) => { made = cls; },
  });
  return new made({ processorOptions: { inputRate: 44100 } });
}

// Chunk `id` of 1058 stereo frames: the left channel is its id, the right
// minus it (so a sample says which chunk it came from).
function chunk(id) {
  const c = new Int16Array(1058 * 2);
  for (let i = 0; i < 1058; ++i) {
    c[2 * i] = id * 100;
    c[2 * i + 1] = -id * 100;
  }
  return c;
}

function quantum(p) {
  const l = new Float32Array(128).fill(NaN), r = new Float32Array(128).fill(NaN);
  p.process([], [[l, r]]);
  return [l, r];
}

for (const rate of [44100, 48000]) {
  test(`at ${rate} Hz: silence when empty; past a quarter of a second the oldest chunks go whole`, () => {
    const p = processorAt(rate);
    const [l0, r0] = quantum(p);
    assert.ok(l0.every((v) => v === 0) && r0.every((v) => v === 0), "silence before any chunk");

    // Chunk 1 half played, then eleven more at once: 11,638 frames would
    // wait, over the quarter second's 11,025. Chunk 1's rest and chunk 2 go.
    p.take(chunk(1));
    for (let i = 0; i < 4; ++i) quantum(p);
    for (let id = 2; id <= 12; ++id) p.take(chunk(id));
    assert.ok(p.queued <= 11025 && p.queued > 11025 - 1058, `${p.queued} frames wait`);
    assert.equal(p.queued, 10 * 1058, "chunks 3 to 12 wait, whole");

    // What plays next is chunk 3 from its start, and then the rest in order.
    // Resampled, a few samples of chunk 1 are still in the filter, and its
    // step to chunk 3 passes through values of a 2 for under 1.5 ms.
    const heard = [];
    while (p.queued > 0) heard.push(...quantum(p)[0]);
    // (The last quantum ends in the silence of the empty queue.)
    heard.length = heard.findLastIndex((v) => v !== 0) + 1;
    const ids = heard.map((v) => Math.round((v * 32768) / 100));
    const first = ids.indexOf(3);
    assert.ok(first >= 0);
    const before = ids.slice(0, first);
    assert.ok(before.every((id) => id === 1 || id === 2), "nothing of chunk 2 but the step");
    assert.ok(before.filter((id) => id === 2).length <= (rate === 44100 ? 0 : rate * 0.0015),
              "chunk 2 is not played");
    for (let i = first + 1; i < ids.length; ++i)
      assert.ok(ids[i] === ids[i - 1] || ids[i] === ids[i - 1] + 1, `in order at ${i}`);
    assert.equal(ids.at(-1), 12);
    if (rate === 44100) {
      // Played as it came: chunks 3 to 12, every frame, each sample exactly.
      assert.equal(heard.length - first, 10 * 1058);
      assert.ok(heard.slice(first).every((v) => v === Math.fround((Math.round((v * 32768) / 100) * 100) / 32768)));
    }
    // Once empty, silence again.
    for (let i = 0; i < 2; ++i) quantum(p);
    const [l1] = quantum(p);
    assert.ok(l1.every((v) => v === 0), "silence once the queue has run dry");
  });
}
