// The page in headless Chromium: the same frames as the native harness byte
// for byte, for a script and for a recording with its own seed, the same
// picture within a small share of pixels, and the game played with a real
// keyboard and mouse.
import assert from "node:assert/strict";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { after, before, describe, test } from "node:test";
import { launch, open, readPng, serve, sim, waitEnded } from "./harness.mjs";

let browser, served, tmp;

before(async () => {
  served = await serve();
  browser = await launch();
  tmp = fs.mkdtempSync(path.join(os.tmpdir(), "velmarond-web-"));
});

after(async () => {
  if (browser) await browser.close();
  if (served) served.server.close();
  if (tmp) fs.rmSync(tmp, { recursive: true, force: true });
});

function writeScript(name, text) {
  const file = path.join(tmp, name);
  fs.writeFileSync(file, text);
  return file;
}

function lines(file) {
  return fs.readFileSync(file, "utf8").split(/(?<=\n)/);
}

// A script that walks, turns and fires: after the descent the player stands
// by the guide and walks on turning right; once the pellets are out it is
// put on one (and so carries it), turns left looking down, fires, and backs
// away sideways.
function walkTurnFire(seed) {
  const opening = "1-299 mouse=0,0\n300 place=60,34\n301-420 up mouse=3,0\n";
  const probe = path.join(tmp, `probe-${seed}.jsonl`);
  sim(["--seed", String(seed), "--input", writeScript(`opening-${seed}.txt`, opening),
       "--frames", "420", "--dump", probe]);
  const last = JSON.parse(lines(probe).at(-1));
  const pellet = last.pellets.find((p) => p.state === 0);
  assert.ok(pellet, "a pellet lies on the ground by frame 420");
  return opening +
    `421 place=${pellet.x},${pellet.z}\n` +
    "422-440 mouse=-8,2\n441 lbutton mouse=-8,2\n442-470 down d\n";
}

describe("the page runs the harness's frames", () => {
  for (const seed of [4242, 777]) {
    test(`seed ${seed}: the console dump equals velmarond-sim --dump byte for byte`, async () => {
      const script = walkTurnFire(seed);
      const file = writeScript(`script-${seed}.txt`, script);
      const native = path.join(tmp, `native-${seed}.jsonl`);
      sim(["--seed", String(seed), "--input", file, "--frames", "470", "--dump", native]);
      const expected = lines(native);
      // The script really walks, turns and fires.
      const frames = expected.map((l) => JSON.parse(l));
      assert.ok(frames.some((f) => f.pellets.some((p) => p.state === -1)), "a pellet is fired");
      assert.notEqual(frames[469].player.yaw, frames[300].player.yaw);

      const { page, dump, other } = await open(browser, served.base,
        { seed: String(seed), script, frames: "470", dump: "1" });
      await waitEnded(page);
      assert.equal(await page.$eval("#seed-text", (e) => e.textContent), `arena seed ${seed}`);
      await page.close();
      assert.equal(dump.length, expected.length, other.join("\n"));
      for (let i = 0; i < expected.length; ++i)
        assert.equal(dump[i], expected[i], `frame ${i + 1} differs`);
    });
  }
});

// A recording as the desktop game writes one: the seed first, then a run of
// frames a line, ended by Escape. The page plays it with its own seed and no
// frame limit, as the harness plays it with --input alone.
function recording(seed) {
  return "# velmarond recording: replay with velmarond --replay FILE, " +
    "or velmarond-sim --input FILE\n" +
    `seed ${seed}\n1-305 mouse=0,0\n306-331 up\n332 up mouse=40,0\n333-343 up a\n` +
    "344 up lbutton\n345 escape\n";
}

describe("the page plays a recording with its own seed", () => {
  // The harness's dump of the recording with `seed`.
  const native = (seed) => {
    const out = path.join(tmp, `recording-${seed}.jsonl`);
    sim(["--input", writeScript(`recording-${seed}.txt`, recording(seed)), "--dump", out]);
    return lines(out);
  };
  for (const [seed, other] of [[0, 4294967295], [4294967295, 0]]) {
    test(`seed ${seed}: the console dump equals velmarond-sim --input byte for byte`, async () => {
      const expected = native(seed);
      assert.ok(expected.length >= 340, `the harness plays it: ${expected.length} frames`);
      // The seed makes the game: another one ends elsewhere.
      assert.notEqual(expected.at(-1), native(other).at(-1));

      const { page, dump, other: log } = await open(browser, served.base,
                                                    { script: recording(seed), dump: "1" });
      await waitEnded(page);
      assert.equal(await page.$eval("#seed-text", (e) => e.textContent), `arena seed ${seed}`,
                   log.join("\n"));
      assert.match(await page.$eval("#over", (e) => e.textContent), /^Game over after 345 frames/);
      await page.close();
      assert.equal(dump.length, expected.length, log.join("\n"));
      for (let i = 0; i < expected.length; ++i)
        assert.equal(dump[i], expected[i], `frame ${i + 1} differs`);
    });
  }

  test("a recording whose window was closed stops at its last frame, as the harness does",
       async () => {
    const closed = recording(7).replace("345 escape\n", "");
    const out = path.join(tmp, "recording-closed.jsonl");
    sim(["--input", writeScript("recording-closed.txt", closed), "--dump", out]);
    const expected = lines(out);
    assert.equal(expected.length, 344);
    const { page, dump, other: log } = await open(browser, served.base,
                                                  { script: closed, dump: "1" });
    await waitEnded(page);
    assert.match(await page.$eval("#over", (e) => e.textContent), /^Stopped after 344 frames/,
                 log.join("\n"));
    await page.close();
    assert.deepEqual(dump, expected);
  });

  test("a seed past 4294967295 is refused, in the script and in the query", async () => {
    const cases = [
      [{ script: "seed 4294967296\n1 up\n" },
       "The game cannot start: the script: input:1: bad seed line"],
      [{ script: "seed 18446744073709551615\n1 up\n" },
       "The game cannot start: the script: input:1: bad seed line"],
      [{ seed: "4294967296" }, "The game cannot start: a bad parameter: --seed 4294967296"],
      [{ seed: "4294967295", script: "seed 0\n1 up\n" },
       "The game cannot start: seed 4294967295 disagrees with the script's seed 0"],
    ];
    for (const [query, line] of cases) {
      const { page, dump } = await open(browser, served.base, { ...query, dump: "1" });
      await waitEnded(page, 30000);
      const over = await page.$eval("#over", (e) => e.textContent);
      await page.close();
      assert.ok(over.startsWith(line), `${JSON.stringify(query)}: ${over}`);
      assert.equal(dump.length, 0, "no frame runs");
    }
  });
});

// Without a seed, the page's is the clock's seconds as an unsigned 32-bit number,
// in 2038 and after as before.
test("without a seed the page takes the clock's seconds, past 2038 too", async () => {
  for (const [seconds, seed] of [[3000000000, 3000000000], [2 ** 32 + 1234, 1234]]) {
    const page = await browser.newPage();
    await page.evaluateOnNewDocument((ms) => { Date.now = () => ms; }, seconds * 1000 + 500);
    await page.goto(served.base + "?frames=1");
    await waitEnded(page, 30000);
    const shown = await page.$eval("#seed-text", (e) => e.textContent);
    await page.close();
    assert.equal(shown, `arena seed ${seed}`, `at ${seconds} s`);
  }
});

// The same frame in both of Chromium's ways with SwiftShader: taken for a GPU
// (as the other tests run), and as on a desktop with no usable GPU, where
// only WebGL is drawn on it, the page composited in software.
for (const noGpu of [false, true]) {
  const way = noGpu ? "with no GPU" : "with SwiftShader taken for a GPU";
  test(`${way}, the canvas shows the harness's picture of the same frame`, async () => {
    const seed = 4242, frame = 330;  // the terrain, walls and the welcome line
    const script = "1-299 mouse=0,0\n300 place=60,34\n301-420 up mouse=3,0\n";
    const png = path.join(tmp, "native.png");
    sim(["--seed", String(seed), "--input", writeScript("picture.txt", script),
         "--frames", String(frame), "--screenshot", `${frame}:${png}`]);
    const native = readPng(png);

    const own = noGpu ? await launch({ noGpu }) : null;
    try {
      const { page } = await open(own || browser, served.base,
                                  { seed: String(seed), script, frames: String(frame) });
      await waitEnded(page);
      const web = Buffer.from(await page.evaluate(() => {
        const at = Module._velmarond_web_picture(Module.velmarondGame);
        return at ? Array.from(Module.HEAPU8.subarray(at, at + 800 * 600 * 4)) : [];
      }));
      await page.close();
      assert.equal(web.length, 800 * 600 * 4);
      assert.equal(native.width, 800);
      let differing = 0, lit = 0;
      for (let i = 0; i < web.length; i += 4) {
        let most = 0;
        for (let k = 0; k < 3; ++k) most = Math.max(most, Math.abs(web[i + k] - native.rgba[i + k]));
        if (most > 24) ++differing;
        if (native.rgba[i] + native.rgba[i + 1] + native.rgba[i + 2] > 30) ++lit;
      }
      const share = differing / (800 * 600);
      console.log(`picture ${way}: ${(share * 100).toFixed(3)} % of pixels differ by more than 24 levels`);
      assert.ok(lit > 800 * 600 / 10, "the frame shows the arena");  // not two black pictures
      assert.ok(share < 0.02, `${(share * 100).toFixed(2)} % of the pixels differ`);
    } finally {
      if (own) await own.close();
    }
  });
}

// A scene set up by a script (the player by the guide, then on a pellet, so
// that it carries one), then the player's own click: the pellet is fired.
test("a player's click fires a carried pellet", async () => {
  const opening = "1-299 mouse=0,0\n300 place=60,34\n301-420 up mouse=3,0\n";
  const probe = path.join(tmp, "probe-click.jsonl");
  sim(["--seed", "4242", "--input", writeScript("opening-click.txt", opening), "--frames", "420",
       "--dump", probe]);
  const pellet = JSON.parse(lines(probe).at(-1)).pellets.find((p) => p.state === 0);
  assert.ok(pellet, "a pellet lies on the ground by frame 420");
  const script = opening + `421-430 place=${pellet.x},${pellet.z}\n`;
  const { page, dump, other } = await open(browser, served.base,
                                           { seed: "4242", dump: "1", live: "1", script });
  const frameAfter = async (n) => {
    const target = dump.length + n;
    while (dump.length < target) await new Promise((r) => setTimeout(r, 50));
  };
  await frameAfter(440);
  const carried = JSON.parse(dump.at(-1));
  assert.ok(carried.player.pelletSlots.some((s) => s !== 0), "the scene gives a pellet: " + other.join("\n"));
  const slot = carried.player.pelletSlots.findIndex((s) => s !== 0);
  const number = carried.player.pelletSlots[slot];
  await page.click("#canvas");  // takes the pointer lock: not a shot
  await frameAfter(5);
  assert.equal(JSON.parse(dump.at(-1)).player.pelletSlots[slot], number, "the click that takes the lock fires nothing");
  await page.mouse.down();
  await frameAfter(3);
  await page.mouse.up();
  await frameAfter(2);
  const fired = dump.slice(-6).map((l) => JSON.parse(l));
  assert.ok(fired.some((f) => f.player.pelletSlots[slot] === 0 && f.pellets[number - 1].state === -1),
            "the click fires the carried pellet");
  await page.close();
});

test("a player's keys and mouse reach the game; Escape and P pause it; New arena starts another", async () => {
  const { page, dump, other } = await open(browser, served.base, { seed: "4242", dump: "1" });
  const state = () => JSON.parse(dump.at(-1));
  // The descent takes its 300 frames whatever the player does.
  await page.waitForFunction(() => document.body.dataset.state === "running");
  const frameAfter = async (n) => {
    const target = dump.length + n;
    while (dump.length < target) await new Promise((r) => setTimeout(r, 50));
  };
  await frameAfter(310);
  assert.ok(state().gameState >= 1, other.join("\n"));

  await page.click("#canvas");  // takes the pointer lock
  assert.equal(await page.evaluate(() => document.pointerLockElement?.id), "canvas");

  const before = state().player;
  await page.keyboard.down("w");
  await frameAfter(20);
  await page.keyboard.up("w");
  const walked = state().player;
  assert.ok(Math.hypot(walked.x - before.x, walked.z - before.z) > 0.5, "a held key walks");

  await page.mouse.move(500, 400);
  for (let i = 1; i <= 10; ++i) await page.mouse.move(500 + i * 20, 400);
  await frameAfter(5);
  assert.notEqual(state().player.yaw, walked.yaw, "the mouse turns");

  // However far one event says the mouse went, the cursor stops at the
  // picture's right edge and the game turns right, by its most in a frame.
  const turned = state().player.yaw;
  await page.evaluate(() => document.dispatchEvent(
    new MouseEvent("mousemove", { movementX: 2147483647, movementY: 0 })));
  await frameAfter(3);
  const far = state().player.yaw - turned;
  assert.ok(Math.abs(far + 1 / 3) < 1e-3,
            `an enormous move right turns right by a third of a radian: ${far}`);

  // Escape gives the pointer back, and that pauses the game: no frame runs
  // until a click on the picture takes the pointer again.
  // (Headless Chromium does not give the pointer back for an Escape sent
  // through the protocol, so the test gives it back as the browser would.)
  await page.keyboard.press("Escape");
  await frameAfter(3);
  await page.evaluate(() => document.exitPointerLock());
  await page.waitForFunction(() => document.body.dataset.paused === "1", { timeout: 10000 });
  const paused = dump.length;
  await new Promise((r) => setTimeout(r, 500));
  assert.equal(dump.length, paused, "no frame runs while paused");
  assert.notEqual(await page.evaluate(() => document.body.dataset.state), "ended");
  await page.click("#canvas");
  await page.waitForFunction(() => document.body.dataset.paused === "0", { timeout: 10000 });
  await frameAfter(5);
  // P pauses and goes on as well; the volume keys run no frame of their own.
  await page.keyboard.press("p");
  await page.waitForFunction(() => document.body.dataset.paused === "1", { timeout: 10000 });
  const pausedAgain = dump.length;
  await page.keyboard.press("Minus");
  await page.keyboard.press("m");
  await new Promise((r) => setTimeout(r, 300));
  assert.equal(dump.length, pausedAgain, "no frame runs while paused");
  await page.keyboard.press("p");
  await frameAfter(5);

  // Another arena without leaving the page: the pointer given back (the
  // game pauses), then the button: a new seed, from frame 1 again, playing.
  await page.evaluate(() => document.exitPointerLock());
  await page.waitForFunction(() => document.body.dataset.paused === "1", { timeout: 10000 });
  const seedBefore = await page.evaluate(() => document.body.dataset.seed);
  const count = dump.length;
  await page.click("#new");
  await page.waitForFunction((s) => document.body.dataset.seed !== s, { timeout: 10000 }, seedBefore);
  while (dump.length < count + 3) await new Promise((r) => setTimeout(r, 50));
  const fresh = dump.slice(count).map((l) => JSON.parse(l));
  assert.equal(fresh[0].frame, 1, "the new arena starts at its first frame: " + other.join("\n"));
  assert.equal(await page.$eval("#seed-text", (e) => e.textContent),
               `arena seed ${await page.evaluate(() => document.body.dataset.seed)}`);
  assert.equal(await page.evaluate(() => document.body.dataset.paused), "0");
  await frameAfter(5);  // and it goes on
  assert.ok(!other.some((l) => l.startsWith("pageerror")), other.join("\n"));
  await page.close();
});
