// Recordings between the page and the desktop: the game a player plays in
// the page, saved through "Save recording", is what velmarond-sim --input
// plays frame for frame; a recording of the desktop's format, chosen or
// dropped, plays in the page with its own seed as the harness plays it; a
// file that is no recording is told in one line and the game goes on.
import assert from "node:assert/strict";
import { execFileSync, spawn } from "node:child_process";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { after, before, describe, test } from "node:test";
import { launch, open, root, serve, sim, waitEnded } from "./harness.mjs";

const gamePath = process.env.VELMAROND_GAME || path.join(root, "build/release/velmarond");

let browser, served, tmp;

before(async () => {
  served = await serve();
  browser = await launch();
  tmp = fs.mkdtempSync(path.join(os.tmpdir(), "velmarond-rec-"));
});

after(async () => {
  if (browser) await browser.close();
  if (served) served.server.close();
  if (tmp) fs.rmSync(tmp, { recursive: true, force: true });
});

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

function lines(file) {
  return fs.readFileSync(file, "utf8").split(/(?<=\n)/);
}

// The dump's lines of the last game started in the page: from its frame 1 on.
function lastGame(dump) {
  let start = 0;
  dump.forEach((l, i) => { if (l.startsWith('{"frame":1,')) start = i; });
  return dump.slice(start);
}

// The harness's dump of the recording in `file`, played as --input alone.
function harnessDump(file) {
  const out = file + ".jsonl";
  sim(["--input", file, "--dump", out]);
  return lines(out);
}

// A private Xvfb display on a number it picks itself (-displayfd), for the
// desktop game; null where there is no Xvfb.
async function startXvfb() {
  const xvfb = spawn("Xvfb", ["-displayfd", "3", "-screen", "0", "1024x768x24", "-nolisten", "tcp",
                              "-noreset"], { stdio: ["ignore", "ignore", "ignore", "pipe"] });
  const number = await new Promise((resolve) => {
    let text = "";
    xvfb.on("error", () => resolve(null));
    xvfb.on("exit", () => resolve(null));
    xvfb.stdio[3].on("data", (d) => {
      text += d;
      if (text.includes("\n")) resolve(text.trim());
    });
  });
  if (number === null) return null;
  return { display: ":" + number, stop: () => xvfb.kill() };
}

// The desktop game's dump of `file` replayed in its window on an Xvfb, or
// null without one. The sound device is SDL's dummy one: as in the harness,
// every sound that is asked for starts.
async function desktopReplayDump(file) {
  const x = await startXvfb();
  if (!x) return null;
  const out = file + ".desktop.jsonl";
  try {
    execFileSync(gamePath, ["--replay", file, "--dump", out], {
      env: { ...process.env, DISPLAY: x.display, SDL_AUDIODRIVER: "dummy",
             XDG_CONFIG_HOME: path.join(tmp, "no-settings") },  // nobody's settings
      stdio: ["ignore", "ignore", "pipe"], timeout: 120000,
    });
  } finally {
    x.stop();
  }
  return lines(out);
}

async function waitFile(dir, timeout = 20000) {
  for (const end = Date.now() + timeout; Date.now() < end; await sleep(100)) {
    const done = fs.readdirSync(dir).filter((f) => !f.endsWith(".crdownload"));
    if (done.length > 0) return path.join(dir, done[0]);
  }
  throw new Error("no download in " + dir);
}

test("a game played in the page, saved, is what velmarond-sim --input and velmarond --replay " +
     "play, byte for byte", async (t) => {
  const downloads = fs.mkdtempSync(path.join(tmp, "downloads-"));
  const { page, dump, other } = await open(browser, served.base, { dump: "1" });
  const cdp = await browser.target().createCDPSession();
  await cdp.send("Browser.setDownloadBehavior", { behavior: "allow", downloadPath: downloads });
  const frameAfter = async (n) => {
    const target = dump.length + n;
    while (dump.length < target) await sleep(20);
  };
  // The descent takes its 300 frames; then the player walks, turns, strafes
  // and fires with the keyboard and the mouse.
  await frameAfter(305);
  await page.click("#canvas");  // takes the pointer lock
  await page.keyboard.down("w");
  await frameAfter(25);
  await page.mouse.move(500, 400);
  for (let i = 1; i <= 8; ++i) {
    await page.mouse.move(500 + i * 15, 400 - i * 3);
    await frameAfter(2);
  }
  await page.keyboard.up("w");
  await page.keyboard.down("a");
  await frameAfter(15);
  await page.keyboard.up("a");
  await page.mouse.down();
  await frameAfter(3);
  await page.mouse.up();
  await page.keyboard.down("ArrowDown");
  await frameAfter(20);
  await page.keyboard.up("ArrowDown");
  await frameAfter(10);
  // Under the pointer lock the mouse is the game's: the pointer given back
  // (which pauses the game), the button takes the click.
  await page.evaluate(() => document.exitPointerLock());
  await page.waitForFunction(() => document.body.dataset.paused === "1", { timeout: 10000 });
  await page.click("#save-recording");
  const file = await waitFile(downloads);
  const seed = await page.evaluate(() => document.body.dataset.seed);
  assert.equal(path.basename(file), `velmarond-${seed}.rec`);
  const saved = await page.$eval("#recording-line", (e) => e.textContent);
  const told = new RegExp(`^Saved velmarond-${seed}\\.rec \\((\\d+) frames\\)\\.$`).exec(saved);
  assert.ok(told, saved);
  await page.close();

  const text = fs.readFileSync(file, "utf8");
  assert.ok(text.startsWith("# velmarond recording: replay with velmarond --replay FILE"), text);
  assert.match(text, new RegExp(`^seed ${seed}$`, "m"));
  // What the player did is in it: the keys, the mouse's motion, the shot.
  for (const token of [/ w( |$)/m, / a( |$)/m, / down( |$)/m, / lbutton( |$)/m, /mouse=[1-9]/])
    assert.match(text, token, text);
  const expected = harnessDump(file);
  assert.equal(expected.length, Number(told[1]), "the frames the page said it saved");
  assert.ok(expected.length >= 380 && expected.length <= dump.length,
            `${expected.length} frames recorded of ${dump.length}`);
  const played = expected.map((l) => JSON.parse(l));
  const [from, to] = [played[303].player, played.at(-1).player];
  assert.ok(Math.hypot(to.x - from.x, to.z - from.z) > 0.5, "the player walked");
  assert.notEqual(to.yaw, from.yaw, "the player turned");
  for (let i = 0; i < expected.length; ++i)
    assert.equal(dump[i], expected[i], `frame ${i + 1} differs\n${other.join("\n")}`);

  const desktop = await desktopReplayDump(file);
  if (desktop === null) {
    t.diagnostic("no Xvfb: the desktop game's replay is not checked");
    return;
  }
  assert.equal(desktop.length, expected.length, "velmarond --replay plays every frame");
  for (let i = 0; i < expected.length; ++i)
    assert.equal(desktop[i], expected[i], `velmarond --replay: frame ${i + 1} differs`);
});

// A recording as the desktop game writes one: its comment, the seed, a run of
// frames a line; this one walks, turns, strafes and fires, and ends with its
// last frame (its window closed), not with Escape.
function desktopRecording(seed) {
  return "# velmarond recording: replay with velmarond --replay FILE, " +
    "or velmarond-sim --input FILE\n" +
    `seed ${seed}\n1-2 mouse=0,0 nofocus\n3-305 mouse=0,0\n306-331 up\n332 up mouse=40,0\n` +
    "333-343 up a\n344 up lbutton\n345-360 down mouse=-6,2\n361-380 mouse=0,0\n";
}

describe("a recording chosen or dropped plays in the page with its own seed", () => {
  for (const how of ["chosen", "dropped"]) {
    test(`${how}: the dump equals velmarond-sim --input of it, byte for byte`, async () => {
      const seed = how === "chosen" ? 3141592653 : 27;
      const file = path.join(tmp, `desktop-${how}.rec`);
      fs.writeFileSync(file, desktopRecording(seed));
      const expected = harnessDump(file);
      assert.equal(expected.length, 380, "the harness plays it to its last frame");
      // The page plays a game of another seed, which the recording replaces.
      const { page, dump, other } = await open(browser, served.base, { seed: "4242", dump: "1" });
      while (dump.length < 20) await sleep(20);
      if (how === "chosen") {
        const input = await page.$("#play-recording");
        await input.uploadFile(file);
      } else {
        await page.evaluate((text) => {
          const data = new DataTransfer();
          data.items.add(new File([text], "desktop.rec", { type: "text/plain" }));
          document.body.dispatchEvent(new DragEvent("drop",
            { dataTransfer: data, bubbles: true, cancelable: true }));
        }, desktopRecording(seed));
      }
      await page.waitForFunction(() => /^Playing /.test(
        document.getElementById("recording-line").textContent), { timeout: 10000 });
      await waitEnded(page);
      assert.equal(await page.$eval("#seed-text", (e) => e.textContent), `arena seed ${seed}`);
      assert.match(await page.$eval("#over", (e) => e.textContent), /^Stopped after 380 frames/,
                   other.join("\n"));
      await page.close();
      assert.deepEqual(lastGame(dump), expected);
    });
  }
});

test("a file that is no recording is told in one line, and the game goes on", async () => {
  const { page, dump, other } = await open(browser, served.base, { seed: "4242", dump: "1" });
  while (dump.length < 10) await sleep(20);
  const cases = [
    ["placed.rec", "seed 5\n1-10 up\n11 place=60,34\n",
     "Cannot play placed.rec: input:3: not a recording: place= is for the harness's scripts"],
    ["script.rec", "1-10 up\n", "Cannot play script.rec: not a recording: no seed line"],
    ["garbage.rec", "\u0089PNG\r\n\u001a\n\u0000\u0000junk", "Cannot play garbage.rec: input:1: "],
    // A zero byte does not hide what follows it.
    ["zero.rec", "seed 5\n1-10 up\n\u0000\n11 place=1,1\n", "Cannot play zero.rec: input:3: "],
  ];
  for (const [name, text, told] of cases) {
    const file = path.join(tmp, name);
    fs.writeFileSync(file, Buffer.from(text, "latin1"));
    await (await page.$("#play-recording")).uploadFile(file);
    await page.waitForFunction((n) => document.getElementById("recording-line").textContent
      .startsWith("Cannot play " + n), { timeout: 10000 }, name);
    const line = await page.$eval("#recording-line", (e) => e.textContent);
    assert.ok(line.startsWith(told) && !line.includes("\n"), `${name}: ${line}`);
    // The game in play goes on: the same arena, frames still running.
    const count = dump.length;
    while (dump.length < count + 5) await sleep(20);
    assert.equal(await page.$eval("#seed-text", (e) => e.textContent), "arena seed 4242");
    assert.equal(JSON.parse(dump.at(-1)).frame, dump.length, "the same game, never restarted");
  }
  assert.notEqual(await page.evaluate(() => document.body.dataset.state), "ended");
  assert.ok(!other.some((l) => l.startsWith("pageerror")), other.join("\n"));
  await page.close();
});
