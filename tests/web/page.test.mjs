// The page around the game as a player and a host meet it: the text wraps
// on a narrow screen with the picture still fitting, the controls have
// names, a chosen seed starts that arena and a bad one is refused, the
// version is shown, the seed line is news and not a warning, a touch-only
// screen is told what the game needs, the static site, pre-compressed, is
// packed and served with its encodings, and after one visit the page starts
// and plays with the network gone.
import assert from "node:assert/strict";
import { execFileSync, spawn } from "node:child_process";
import fs from "node:fs";
import http from "node:http";
import path from "node:path";
import { after, before, describe, test } from "node:test";
import zlib from "node:zlib";
import { launch, open, root, serve, webDir } from "./harness.mjs";

let browser, served;
const version = fs.readFileSync(path.join(root, "CMakeLists.txt"), "utf8")
  .match(/project\(Velmarond VERSION ([0-9.]+)/)[1];

before(async () => {
  served = await serve();
  browser = await launch();
});

after(async () => {
  if (browser) await browser.close();
  if (served) served.server.close();
});

// The page with a game running (any seed, played by nobody).
async function running(query = {}) {
  const opened = await open(browser, served.base, query);
  await opened.page.waitForFunction(() => document.body.dataset.seed !== undefined && Module.velmarondGame,
    { timeout: 60000 });
  return opened;
}

describe("the page's layout and names", () => {
  test("the hint wraps on a narrow screen, and the picture and the text fit the window", async () => {
    const { page } = await running();
    const wide = await page.$eval("#hint", (e) => e.offsetHeight);
    await page.setViewport({ width: 360, height: 640 });
    await page.waitForFunction(() => document.getElementById("canvas").offsetWidth <= 360);
    const m = await page.evaluate(() => {
      const rect = (id) => document.getElementById(id).getBoundingClientRect();
      const boxes = ["canvas", "hint", "seed", "seed-field", "new", "fullscreen", "version"].map(rect)
        .map((b) => ({ left: b.left, right: b.right, top: b.top, bottom: b.bottom, width: b.width, height: b.height }));
      return {
        hint: document.getElementById("hint").offsetHeight,
        scrollWidth: document.documentElement.scrollWidth,
        left: Math.min(...boxes.map((b) => b.left)),
        right: Math.max(...boxes.map((b) => b.right)),
        top: Math.min(...boxes.map((b) => b.top)),
        bottom: Math.max(...boxes.map((b) => b.bottom)),
        canvas: boxes[0],
        width: innerWidth,
        height: innerHeight,
      };
    });
    await page.close();
    assert.ok(m.hint >= 2 * wide, `the hint is ${m.hint} px high, ${wide} px on one line`);
    assert.ok(m.scrollWidth <= m.width, `the page is ${m.scrollWidth} px wide in ${m.width}`);
    assert.ok(m.left >= 0 && m.right <= m.width, `from ${m.left} to ${m.right} across ${m.width}`);
    assert.ok(m.top >= 0 && m.bottom <= m.height, `from ${m.top} to ${m.bottom} down ${m.height}`);
    assert.ok(Math.abs(m.canvas.width / m.canvas.height - 4 / 3) < 0.02, "the picture keeps 4:3");
    assert.ok(m.canvas.width >= 300, `the picture is ${m.canvas.width} px wide`);
  });

  test("the canvas, the seed field and the buttons have accessible names; the version is shown", async () => {
    const { page } = await running();
    const client = await page.createCDPSession();
    const { nodes } = await client.send("Accessibility.getFullAXTree");
    const named = (role, pattern) => nodes.some((n) => !n.ignored && n.role?.value === role &&
      pattern.test(n.name?.value || ""));
    assert.ok(named("application", /Velmarond/), "the canvas is named");
    assert.ok(named("button", /^Fullscreen$/), "the fullscreen button");
    assert.ok(named("button", /^New arena$/), "the new arena button");
    assert.ok(named("spinbutton", /seed/i), "the seed field");
    assert.equal(await page.$eval("#version", (e) => e.textContent), `velmarond ${version}`);
    // Without JavaScript the page says what it needs.
    const html = fs.readFileSync(path.join(webDir, "index.html"), "utf8");
    assert.match(html, /<noscript>[^]*needs JavaScript[^]*<\/noscript>/);
    await page.close();
  });

  test("only a touch-only screen is told the game needs a keyboard and mouse or a gamepad", async () => {
    const desk = await running();
    assert.equal(await desk.page.$eval("#touch", (e) => e.hidden), true);
    await desk.page.close();

    const page = await browser.newPage();
    const client = await page.createCDPSession();
    await client.send("Emulation.setTouchEmulationEnabled", { enabled: true, maxTouchPoints: 5 });
    await page.setViewport({ width: 400, height: 700, isMobile: true, hasTouch: true });
    await page.goto(served.base);
    assert.deepEqual(await page.evaluate(() => [matchMedia("(pointer: coarse)").matches,
      matchMedia("(any-pointer: fine)").matches]), [true, false], "the emulation is touch only");
    const touch = await page.$eval("#touch", (e) => [e.hidden, e.textContent]);
    assert.equal(touch[0], false);
    assert.match(touch[1], /keyboard and mouse, or a gamepad/);
    await page.close();
  });
});

// Types `text` into the seed field and clicks New arena, the mouse given
// back first as the player's Escape would (New arena takes it).
async function chooseSeed(page, text, click = true) {
  await page.evaluate(() => document.exitPointerLock());
  await page.waitForFunction(() => !document.pointerLockElement);
  await page.$eval("#seed-field", (e) => { e.value = ""; });
  await page.type("#seed-field", text);
  if (click) await page.click("#new");
}

describe("the seed field", () => {
  test("a chosen seed starts that arena, logged as information", async () => {
    const { page, other } = await running();
    for (const seed of ["4242", "0", "4294967295"]) {
      await chooseSeed(page, seed);
      await page.waitForFunction((s) => document.body.dataset.seed === s, { timeout: 10000 }, seed)
      assert.equal(await page.$eval("#seed-text", (e) => e.textContent), `arena seed ${seed}`);
      assert.equal(await page.$eval("#seed-error", (e) => e.hidden), true);
    }
    // Enter in the field starts it too; an empty field is any seed.
    await chooseSeed(page, "777\n", false);
    await page.waitForFunction(() => document.body.dataset.seed === "777", { timeout: 10000 });
    await chooseSeed(page, "");
    await page.waitForFunction(() => document.body.dataset.seed !== "777", { timeout: 10000 });
    const seedLines = other.filter((l) => /velmarond: arena seed/.test(l));
    await page.close();
    assert.equal(seedLines.length, 6, seedLines.join("\n"));
    for (const l of seedLines) assert.match(l, /^info: velmarond: arena seed \d+$/);
    assert.ok(seedLines.includes("info: velmarond: arena seed 4294967295"));
  });

  test("a bad seed is refused in the page, and the game in play goes on", async () => {
    const { page } = await running({ seed: "31" });
    for (const bad of ["-1", "4294967296", "1.5", "1e3", "e", "99999999999"]) {
      await chooseSeed(page, bad);
      const shown = await page.$eval("#seed-error", (e) => [e.hidden, e.textContent]);
      assert.equal(shown[0], false, `${bad} is refused`);
      assert.match(shown[1], /0 to 4294967295/);
      assert.equal(await page.evaluate(() => document.body.dataset.seed), "31", `${bad} started nothing`);
    }
    // Typing again takes the message away.
    await chooseSeed(page, "5", false);
    assert.equal(await page.$eval("#seed-error", (e) => e.hidden), true);
    await page.close();
  });
});

// The site as a host gets it: scripts/web --dist packs build/web/ as it is.
describe("the static site", () => {
  const site = path.join(root, "build/site", `velmarond-web-${version}`);
  const tarball = path.join(root, "build", `velmarond-web-${version}.tar.gz`);
  const files = ["index.html", "page.js", "recordings.js", "velmarond.js", "velmarond.wasm", "enter.wav"];
  let server, base;

  before(async () => {
    execFileSync(path.join(root, "scripts/web"), ["--dist", "--built"], { stdio: "pipe" });
    server = spawn("python3", [path.join(root, "scripts/serve-web.py"), site, "0"],
      { stdio: ["ignore", "pipe", "ignore"] });
    base = await new Promise((resolve, reject) => {
      let out = "";
      server.stdout.on("data", (d) => {
        out += d;
        const m = out.match(/http:\/\/127\.0\.0\.1:\d+\//);
        if (m) resolve(m[0]);
      });
      server.on("exit", (code) => reject(new Error(`the server ended: ${code}`)));
    });
  });

  after(() => { if (server) server.kill(); });

  test("the tarball holds each file with its .gz and .br, which unpack to it", () => {
    const listing = execFileSync("tar", ["tzf", tarball], { encoding: "utf8" }).split("\n");
    for (const f of ["sw.js", "manifest.webmanifest", "velmarond-48.png", "velmarond-128.png",
                     "velmarond-256.png"])
      assert.ok(listing.includes(`velmarond-web-${version}/${f}`), `${f} is in it`);
    for (const f of files) {
      for (const suffix of ["", ".gz", ".br"])
        assert.ok(listing.includes(`velmarond-web-${version}/${f}${suffix}`), `${f}${suffix} is in it`);
      const raw = fs.readFileSync(path.join(webDir, f));
      assert.ok(fs.readFileSync(path.join(site, f)).equals(raw));
      assert.ok(zlib.gunzipSync(fs.readFileSync(path.join(site, f + ".gz"))).equals(raw), `${f}.gz`);
      assert.ok(zlib.brotliDecompressSync(fs.readFileSync(path.join(site, f + ".br"))).equals(raw), `${f}.br`);
    }
  });

  function get(pathname, encoding) {
    return new Promise((resolve, reject) => {
      const req = http.get(base + pathname.replace(/^\//, ""),
        { headers: encoding ? { "Accept-Encoding": encoding } : {} }, (res) => {
          const chunks = [];
          res.on("data", (c) => chunks.push(c));
          res.on("end", () => resolve({ status: res.statusCode, headers: res.headers, body: Buffer.concat(chunks) }));
        });
      req.on("error", reject);
    });
  }

  test("the server sends each pre-compressed copy with its Content-Encoding", async () => {
    const cases = [
      ["br, gzip", "br", zlib.brotliDecompressSync],
      ["gzip, deflate", "gzip", zlib.gunzipSync],
      ["", undefined, (b) => b],
    ];
    const types = { "velmarond.wasm": "application/wasm", "enter.wav": "audio/wav",
                    "velmarond.js": "text/javascript; charset=utf-8" };
    for (const [file, type] of Object.entries(types)) {
      const raw = fs.readFileSync(path.join(webDir, file));
      for (const [accept, encoding, unpack] of cases) {
        const res = await get("/" + file, accept);
        assert.equal(res.status, 200);
        assert.equal(res.headers["content-type"], type);
        assert.equal(res.headers["content-encoding"], encoding, `${file} for "${accept}"`);
        assert.ok(unpack(res.body).equals(raw), `${file} for "${accept}"`);
      }
    }
    const index = await get("/", "gzip");
    assert.match(index.headers["content-type"], /^text\/html/);
    assert.equal(index.headers["content-encoding"], "gzip");
    // Nothing outside the site's folder is served.
    assert.equal((await get("/../../CMakeLists.txt", "")).status, 404);
    assert.equal((await get("/%2e%2e/%2e%2e/CMakeLists.txt", "")).status, 404);
  });

  test("the game starts and plays from the served site", async () => {
    const { page, dump, other } = await open(browser, base, { seed: "4242", frames: "30", dump: "1" });
    await page.waitForFunction(() => document.body.dataset.state === "ended", { timeout: 60000 });
    await page.close();
    assert.equal(dump.length, 30, other.join("\n"));
  });
});

describe("offline and installable", () => {
  test("after one visit the page starts and plays with the network gone", async () => {
    // A server of the test's own, to be stopped: the browser's offline mode
    // does not reach a service worker's own requests.
    const own = await serve();
    const query = { seed: "4242", frames: "30", dump: "1" };
    const { page, dump, other } = await open(browser, own.base, query);
    await page.waitForFunction(() => document.body.dataset.state === "ended", { timeout: 60000 });
    // The service worker has kept the page's files.
    await page.waitForFunction(async () => {
      const reg = await navigator.serviceWorker.ready;
      if (!reg.active || reg.active.state !== "activated") return false;
      const cache = await caches.open("velmarond");
      return (await cache.keys()).length >= 11;
    }, { timeout: 60000 });
    assert.equal(await page.evaluate(() => document.body.dataset.track), "in");
    const online = dump.splice(0);
    assert.equal(online.length, 30, other.join("\n"));

    await new Promise((resolve) => {
      own.server.close(resolve);
      own.server.closeAllConnections();
    });
    await page.setOfflineMode(true);
    // Really offline: what the worker never kept cannot be had.
    assert.equal(await page.evaluate(() => fetch("never-kept.txt").then(() => "fetched", () => "failed")),
      "failed");
    await page.reload();
    await page.waitForFunction(() => document.body.dataset.state === "ended", { timeout: 60000 });
    assert.equal(await page.$eval("#seed-text", (e) => e.textContent), "arena seed 4242");
    assert.ok(await page.evaluate(() => navigator.serviceWorker.controller !== null), "the worker answered");
    // The track too was kept: offline the page still has it.
    await page.waitForFunction(() => document.body.dataset.track !== undefined, { timeout: 60000 });
    assert.equal(await page.evaluate(() => document.body.dataset.track), "in");
    await page.close();
    assert.deepEqual(dump, online, "the same 30 frames offline");
  });

  test("the manifest names the app, its start and its icons", async () => {
    const { page } = await running();
    const manifest = await page.evaluate(async () => {
      const link = document.querySelector('link[rel="manifest"]');
      const res = await fetch(link.href);
      const json = await res.json();
      const icons = await Promise.all(json.icons.map(async (i) => {
        const img = new Image();
        img.src = new URL(i.src, link.href).href;
        await img.decode();
        return `${img.naturalWidth}x${img.naturalHeight}` === i.sizes;
      }));
      return { ...json, iconsMatch: icons };
    });
    await page.close();
    assert.equal(manifest.name, "Velmarond");
    assert.equal(manifest.start_url, "./");
    assert.ok(["fullscreen", "standalone"].includes(manifest.display));
    assert.ok(manifest.icons.some((i) => parseInt(i.sizes, 10) >= 144), "an icon large enough to install");
    assert.deepEqual(manifest.iconsMatch, manifest.icons.map(() => true), "each icon is its size");
  });
});
