// The page's paced game over 3000 frames (some 72 s): the animation frames
// step it at 24 ms a frame, each frame waiting for the renderer (times=1).
// What is deterministic is checked: every frame ran, and the console dump is
// the harness's byte for byte. The page's wall time and frame costs depend on
// the machine and are only printed (bench/web_frames.sh measures them on
// pinned cores).
import assert from "node:assert/strict";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { test } from "node:test";
import { launch, open, serve, sim, waitEnded } from "./harness.mjs";

test("seed 777 paced over 3000 frames: every frame runs, the dump is the harness's", async () => {
  const frames = 3000;
  const tmp = fs.mkdtempSync(path.join(os.tmpdir(), "velmarond-realtime-"));
  const served = await serve();
  const browser = await launch();
  try {
    const native = path.join(tmp, "native.jsonl");
    sim(["--seed", "777", "--frames", String(frames), "--dump", native]);
    const expected = fs.readFileSync(native, "utf8").split(/(?<=\n)/);
    assert.equal(expected.length, frames, "the harness runs every frame");

    const { page, dump, other } = await open(browser, served.base,
      { seed: "777", frames: String(frames), dump: "1", times: "1" });
    await waitEnded(page, 600 * 1000);
    const over = await page.$eval("#over", (e) => e.textContent);
    await page.close();

    const times = other.find((l) => l.includes("frame_ms"));
    assert.ok(times, other.join("\n"));
    console.log(times.replace(/^log: /, ""));
    assert.match(times, new RegExp(`frame_ms frames ${frames} `), "every frame was timed");
    assert.match(over, new RegExp(`after ${frames} frames`));
    const wall = /wall_s ([\d.]+) game_s ([\d.]+)/.exec(times);
    assert.ok(wall, "the page reports its wall time");
    assert.equal(Number(wall[2]), frames * 0.024, "the game's own time is 24 ms a frame");

    assert.equal(dump.length, expected.length, "a line of the dump for every frame");
    for (let i = 0; i < expected.length; ++i)
      assert.equal(dump[i], expected[i], `frame ${i + 1} differs`);
  } finally {
    await browser.close();
    served.server.close();
    fs.rmSync(tmp, { recursive: true, force: true });
  }
});
