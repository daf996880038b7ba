// The page's start on a cold load (a fresh browser profile, the pre-compressed
// site served with its Content-Encoding): what it needs before its first
// frame, the track fetched only after it, the page's sound once the track is
// in the harness's --audio byte for byte, and a track that does not come or
// is no wave of this build leaving the game to play on with its effects.
import assert from "node:assert/strict";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { after, before, describe, test } from "node:test";
import { coldLoad, compressedSite, launch, root, serve, sim, waitEnded } from "./harness.mjs";

// At most this many bytes (as sent, compressed) before the first frame.
const kMostBytes = 600 * 1000;
// The harness's sound: 24 ms a frame at 44100 Hz, 16-bit stereo.
const framesDoneBy = (f) => Math.floor((f * 44100 * 24) / 1000);

let browser, tmp, site;

before(async () => {
  tmp = fs.mkdtempSync(path.join(os.tmpdir(), "velmarond-start-"));
  site = compressedSite(path.join(tmp, "site"));
  browser = await launch();
});

after(async () => {
  if (browser) await browser.close();
  if (tmp) fs.rmSync(tmp, { recursive: true, force: true });
});

// The samples of the harness's --audio for frames `from` to `to`, as bytes.
function harnessSound(file, from, to) {
  const wav = fs.readFileSync(file);
  let at = 12;
  while (wav.toString("latin1", at, at + 4) !== "data") at += 8 + wav.readUInt32LE(at + 4);
  const samples = wav.subarray(at + 8);
  return samples.subarray(framesDoneBy(from - 1) * 4, framesDoneBy(to) * 4);
}

function pageSound(chunks) {
  return Buffer.concat(chunks.map((c) => Buffer.from(Int16Array.from(c.samples).buffer)));
}

// Walks, turns and fires now and then, so that the effects sound over the track.
const script = "1-150 mouse=0,0\n151-200 up mouse=4,0\n201 lbutton\n202-260 d mouse=-3,0\n261 lbutton\n";

describe("the page on a cold load", () => {
  test("needs little before its first frame, then fetches the track and plays the harness's sound", async () => {
    const served = await serve({ dir: site, encoded: true });
    const seed = 4242;
    const load = await coldLoad(browser, served.base, { seed: String(seed), script, dump: "1" });
    try {
      const { page, dump, other } = load;
      await page.waitForFunction(() => document.body.dataset.track === "in", { timeout: 60000 });
      // Some frames with the track in, the effects among them.
      await page.waitForFunction(() => window.velmarondSound.chunks.length >= 300, { timeout: 60000 });
      const seen = await page.evaluate(() => ({
        chunks: window.velmarondSound.chunks.slice(),
        trackAsked: window.velmarondSound.trackAsked.slice(),
        firstFrame: Number(document.body.dataset.firstFrame),
      }));
      const before = await load.bytesBeforeTrack();
      console.log(`# ${before.bytes} bytes in ${before.requests.length} responses before the ` +
                  `first frame, drawn at ${seen.firstFrame.toFixed(0)} ms`);
      assert.ok(before.bytes <= kMostBytes, `${before.bytes} bytes before the first frame: ` +
                before.requests.map((r) => `${r.url} ${r.bytes}`).join(", "));
      assert.ok(before.requests.some((r) => r.url.endsWith("/velmarond.wasm")));
      // The track is asked for once, by the page, once its first frame is drawn.
      assert.deepEqual(seen.trackAsked, [true]);
      assert.equal(load.requests.filter((r) => r.url.endsWith("/enter.wav")).length, 1);

      // The sound handed to the page: frame after frame from the track's
      // arrival on, the harness's own for those frames.
      const chunks = seen.chunks;
      const first = chunks[0].frame, last = chunks.at(-1).frame;
      chunks.forEach((c, i) => assert.equal(c.frame, first + i, "one chunk a frame, none missed"));
      const nativeSound = path.join(tmp, "native.wav"), nativeDump = path.join(tmp, "native.jsonl");
      const input = path.join(tmp, "script.txt");
      fs.writeFileSync(input, script);
      sim(["--seed", String(seed), "--input", input, "--frames", String(last), "--audio", nativeSound,
           "--dump", nativeDump]);
      const expected = harnessSound(nativeSound, first, last);
      const got = pageSound(chunks);
      assert.equal(got.length, expected.length);
      assert.ok(got.equals(expected), `frames ${first} to ${last} differ from the harness's sound`);
      assert.ok(expected.some((b) => b !== 0), "the frames compared are not silent");
      // And the game, track or no track, the harness's.
      const lines = fs.readFileSync(nativeDump, "utf8").split(/(?<=\n)/);
      assert.ok(dump.length >= last, other.join("\n"));
      for (let i = 0; i < last; ++i) assert.equal(dump[i], lines[i], `frame ${i + 1} differs`);
    } finally {
      await load.close();
      served.server.close();
    }
  });
});

describe("a track that does not come or is refused", () => {
  const frames = 150;
  const cases = [
    ["is missing (404)", null, /^warn(ing)?: velmarond: the track did not come \(HTTP 404\)/],
    ["is no wave", Buffer.from("RIFF....WAVEnot a wave at all"), /velmarond: the track is no usable wave file/],
    ["is another wave", fs.readFileSync(path.join(root, "resources/bang.wav")),
     /velmarond: the track is not this build's \(17648 bytes where this build's file has 4608736\)/],
  ];
  let nativeDump;
  before(() => {
    nativeDump = path.join(tmp, "native-150.jsonl");
    const input = path.join(tmp, "script-150.txt");
    fs.writeFileSync(input, script);
    sim(["--seed", "777", "--input", input, "--frames", String(frames), "--dump", nativeDump]);
  });

  for (const [name, file, line] of cases) {
    test(`one that ${name}: the game plays on with its effects, the harness's frames, one line`, async () => {
      const served = await serve({ dir: site, encoded: true, files: { "enter.wav": file } });
      const load = await coldLoad(browser, served.base,
        { seed: "777", script, frames: String(frames), dump: "1" });
      try {
        const { page, dump, other } = load;
        await waitEnded(page);
        await page.waitForFunction(() => document.body.dataset.track !== undefined, { timeout: 60000 });
        assert.equal(await page.evaluate(() => document.body.dataset.track), "missing");
        const said = other.filter((l) => /the track/.test(l));
        assert.equal(said.length, 1, other.join("\n"));
        assert.match(said[0], line);
        assert.deepEqual(dump, fs.readFileSync(nativeDump, "utf8").split(/(?<=\n)/));
        // The effects are handed to the page from then on, up to the last frame.
        const chunks = await page.evaluate(() => window.velmarondSound.chunks.map((c) => c.frame));
        assert.ok(chunks.length > 0 && chunks.at(-1) === frames, `sound up to frame ${chunks.at(-1)}`);
      } finally {
        await load.close();
        served.server.close();
      }
    });
  }
});
