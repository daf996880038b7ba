// The page's cold start, measured: N loads, each in a browser of a fresh
// profile, of the pre-compressed site served on 127.0.0.1 with its
// Content-Encoding; for each the bytes on the wire before the first frame,
// and the times from the page's start to the module's arrival, to the
// runtime's start and to the first frame (the first line of the dump). The
// median and the spread of each are printed. Not a test: nothing is asserted.
//   node startup-bench.mjs [--runs N] [--site DIR]
// DIR is the site (build/site/velmarond-web-VERSION, which `scripts/web
// --dist` writes, by default): a folder of the page's files, each with its
// .br and .gz beside it.
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { launch, serve, siteDir, watchSound } from "./harness.mjs";

let runs = 9;
let site = null;
const argv = process.argv.slice(2);
for (let i = 0; i < argv.length; ++i) {
  if (argv[i] === "--runs" && /^[1-9][0-9]*$/.test(argv[i + 1] || "")) runs = Number(argv[++i]);
  else if (argv[i] === "--site" && argv[i + 1]) site = path.resolve(argv[++i]);
  else {
    console.error("usage: node startup-bench.mjs [--runs N] [--site DIR]");
    process.exit(2);
  }
}
site = site || siteDir();

async function once(base) {
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), "velmarond-bench-"));
  const browser = await launch({ userDataDir: profile });
  try {
    const page = await browser.newPage();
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
    await browser.close();
    fs.rmSync(profile, { recursive: true, force: true });
  }
}

const served = await serve({ dir: site, encoded: true });
const results = [];
for (let i = 0; i < runs; ++i) results.push(await once(served.base));
served.server.close();

function summary(name, values, unit, digits) {
  const v = values.slice().sort((a, b) => a - b);
  const median = v.length % 2 ? v[(v.length - 1) / 2] : (v[v.length / 2 - 1] + v[v.length / 2]) / 2;
  console.log(`${name.padEnd(28)} median ${median.toFixed(digits)} ${unit}, ` +
              `${v[0].toFixed(digits)} to ${v.at(-1).toFixed(digits)} ${unit}`);
}
console.log(`${runs} cold loads of ${site}`);
summary("bytes before the first frame", results.map((r) => r.bytes / 1000), "kB", 1);
summary("the module arrived", results.map((r) => r.wasm), "ms", 0);
summary("the runtime ready", results.map((r) => r.ready), "ms", 0);
summary("the first frame", results.map((r) => r.first), "ms", 0);
