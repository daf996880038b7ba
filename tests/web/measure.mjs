// The frame cost in the browser over a whole game: the page run with
// times=1 (each frame waits for the renderer), and the page's own figures.
//   node tests/web/measure.mjs [SEED] [FRAMES] [SCRIPT-FILE]
import fs from "node:fs";
import { launch, open, serve, waitEnded } from "./harness.mjs";

const seed = process.argv[2] || "777";
const frames = process.argv[3] || "3000";
const query = { seed, frames, times: "1" };
if (process.argv[4]) query.script = fs.readFileSync(process.argv[4], "utf8");
const served = await serve();
const browser = await launch();
try {
  const { page, other } = await open(browser, served.base, query);
  await waitEnded(page, 3600 * 1000);
  console.log(other.filter((l) => l.includes("frame_ms")).join("\n") || other.join("\n"));
} finally {
  await browser.close();
  served.server.close();
}
