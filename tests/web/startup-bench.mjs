// The page's cold start, measured: N loads, each in a browser of a fresh
// profile, of the pre-compressed site served on 127.0.0.1 with its
// Content-Encoding; for each the bytes on the wire before the first frame,
// and the times from the page's start to the module's arrival, to the
// runtime's start and to the first frame (the first line of the dump). The
// median and the spread of each are printed. Not a test: nothing is asserted.
// With --one-browser, the loads share one running browser, each in a fresh
// profile of its own (a new browser context: no cache, no storage), as a
// browser that is already open meets the page; a browser's first WebGL
// context is then made already.
//   node startup-bench.mjs [--runs N] [--site DIR] [--one-browser]
// DIR is the site (build/site/velmarond-web-VERSION, which `scripts/web
// --dist` writes, by default): a folder of the page's files, each with its
// .br and .gz beside it.
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { launch, serve, siteDir, watchSound } from "./harness.mjs";

let runs = 9;
let site = null;
let oneBrowser = false;
const argv = process.argv.slice(2);
for (let i = 0; i < argv.length; ++i) {
  if (argv[i] === "--runs" && /^[1-9][0-9]*$/.test(argv[i + 1] || "")) runs = Number(argv[++i]);
  else if (argv[i] === "--site" && argv[i + 1]) site = path.resolve(argv[++i]);
  else if (argv[i] === "--one-browser") oneBrowser = true;
  else {
    console.error("usage: node startup-bench.mjs [--runs N] [--site DIR] [--one-browser]");
    process.exit(2);
  }
}
site = site || siteDir();

async function once(base, shared) {
  const profile = shared ? null : fs.mkdtempSync(path.join(os.tmpdir(), "velmarond-bench-"));
  const browser = shared || await launch({ userDataDir: profile });
  const context = shared ? await shared.createBrowserContext() : null;
  try {
    const page = await (context || browser).newPage();
    await page.evaluateOnNewDocument(watchSound);
    await page.setViewport({ width: 1000, height: 800 });
    await page.goto(base + "?seed=4242&frames=60&dump=1");
    await page.waitForFunction(() => window.velmarondSound.firstLineMs !== null, { timeout: 60000 });
    return await page.evaluate(() => {
      const first = window.velmarondSound.firstLineMs;
      const entries = [...performance.getEntriesByType("navigation"),
                       ...performance.getEntriesByType("resource")];
      const wasm = entries.find((e) => e.name.endsWith("/velmarond.wasm"));
      return {
        bytes: entries.filter((e) => e.startTime < first).reduce((sum, e) => sum + e.transferSize, 0),
        wasm: wasm ? wasm.responseEnd : NaN,
        ready: window.velmarondSound.readyMs,
        first,
      };
    });
  } finally {
    if (context) {
      await context.close();
    } else {
      await browser.close();
      fs.rmSync(profile, { recursive: true, force: true });
    }
  }
}

const served = await serve({ dir: site, encoded: true });
const shared = oneBrowser ? await launch() : null;
if (shared) await once(served.base, shared);  // the browser's first WebGL context, not counted
const results = [];
for (let i = 0; i < runs; ++i) results.push(await once(served.base, shared));
if (shared) await shared.close();
served.server.close();

function summary(name, values, unit, digits) {
  const v = values.slice().sort((a, b) => a - b);
  const median = v.length % 2 ? v[(v.length - 1) / 2] : (v[v.length / 2 - 1] + v[v.length / 2]) / 2;
  console.log(`${name.padEnd(28)} median ${median.toFixed(digits)} ${unit}, ` +
              `${v[0].toFixed(digits)} to ${v.at(-1).toFixed(digits)} ${unit}`);
}
console.log(`${runs} cold loads of ${site}` + (oneBrowser ? ", each in a fresh profile of one browser" : ""));
summary("bytes before the first frame", results.map((r) => r.bytes / 1000), "kB", 1);
summary("the module arrived", results.map((r) => r.wasm), "ms", 0);
summary("the runtime ready", results.map((r) => r.ready), "ms", 0);
summary("the first frame", results.map((r) => r.first), "ms", 0);
