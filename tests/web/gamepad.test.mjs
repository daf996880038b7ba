// A gamepad in the page, through a stand-in for the browser's Gamepad API
// (navigator.getGamepads) put in place before the page's scripts run: its
// left stick walks past the dead zone only, its right stick turns, Start is
// the player's pause as the frame loop takes it, Back held is Escape held.
import assert from "node:assert/strict";
import { after, before, test } from "node:test";
import { launch, open, serve, waitEnded } from "./harness.mjs";

let browser, served;

before(async () => {
  served = await serve();
  browser = await launch();
});

after(async () => {
  if (browser) await browser.close();
  if (served) served.server.close();
});

// One pad in the first slot, in the standard mapping, everything at rest;
// the test changes it as a player would.
function standIn() {
  const pad = {
    id: "stand-in pad", index: 0, connected: true, mapping: "standard", timestamp: 0,
    axes: [0, 0, 0, 0],
    buttons: Array.from({ length: 17 }, () => ({ pressed: false, touched: false, value: 0 })),
  };
  window.standInPad = pad;
  navigator.getGamepads = () => [pad, null, null, null];
}

test("a gamepad walks, turns, pauses and quits the game in the page", async () => {
  const { page, dump, other } = await open(browser, served.base, { seed: "4242", dump: "1" },
                                           standIn);
  const state = () => JSON.parse(dump.at(-1));
  const frameAfter = async (n) => {
    const target = dump.length + n;
    while (dump.length < target) await new Promise((r) => setTimeout(r, 20));
  };
  const set = (change) => page.evaluate(change);
  const moved = (from, to) => Math.hypot(to.x - from.x, to.z - from.z);

  // The descent takes its 300 frames whatever the player does.
  await frameAfter(310);
  assert.ok(state().gameState >= 1, other.join("\n"));

  let from = state().player;
  await set(() => { window.standInPad.axes[1] = -0.2; });
  await frameAfter(20);
  assert.equal(moved(from, state().player), 0, "within the dead zone the player stands");

  // A pad of another mapping is not read.
  await set(() => { window.standInPad.mapping = ""; window.standInPad.axes[1] = -1; });
  await frameAfter(20);
  assert.equal(moved(from, state().player), 0, "a pad of no standard mapping is left alone");

  await set(() => { window.standInPad.mapping = "standard"; });
  await frameAfter(20);
  await set(() => { window.standInPad.axes[1] = 0; });
  await frameAfter(2);
  const walked = state().player;
  assert.ok(moved(from, walked) > 0.5, "the stick pushed forward walks");

  // The right stick all the way right turns right by 12 pixels' worth a frame.
  await set(() => { window.standInPad.axes[2] = 1; });
  await frameAfter(10);
  const turning = dump.slice(-6).map((l) => JSON.parse(l).player.yaw);
  await set(() => { window.standInPad.axes[2] = 0; });
  for (let i = 1; i < turning.length; ++i)
    assert.ok(Math.abs(turning[i] - turning[i - 1] + 12 / 180) < 1e-4,
              `a frame's turn: ${turning[i] - turning[i - 1]}`);

  // Start is one pause a press, however long it is held. A paused game may
  // run no frames: the waits here are the clock's.
  const pauses = () => page.evaluate(() => Module.pausesTaken || 0);
  const pausesReach = (n) => page.waitForFunction((n) => Module.pausesTaken === n, {}, n);
  const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
  assert.equal(await pauses(), 0);
  await set(() => { window.standInPad.buttons[9].pressed = true; });
  await pausesReach(1);
  await page.waitForFunction(() => document.body.dataset.paused === "1");
  const pausedAt = dump.length;
  await sleep(300);
  assert.equal(await pauses(), 1, "held, Start pauses no more");
  assert.equal(dump.length, pausedAt, "no frame runs while paused");
  await set(() => { window.standInPad.buttons[9].pressed = false; });
  await sleep(200);
  await set(() => { window.standInPad.buttons[9].pressed = true; });
  await pausesReach(2);
  await set(() => { window.standInPad.buttons[9].pressed = false; });
  await page.waitForFunction(() => document.body.dataset.paused === "0");

  // Back held is Escape held: the game ends.
  await set(() => { window.standInPad.buttons[8].pressed = true; });
  await waitEnded(page, 20000);
  assert.match(await page.$eval("#over", (e) => e.textContent), /^Game over after \d+ frames/);
  await page.close();
});
