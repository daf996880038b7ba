// A picture of the page as a player sees it, for the README:
//   node tests/web/screenshot.mjs OUT.png [SEED] [FRAME]
// The game runs a short walk by the guide and stops at FRAME.
import { launch, open, serve, waitEnded } from "./harness.mjs";

const [out, seed = "4242", frame = "400"] = process.argv.slice(2);
if (!out) {
  console.error("usage: node tests/web/screenshot.mjs OUT.png [SEED] [FRAME]");
  process.exit(2);
}
const script = "1-299 mouse=0,0\n300 place=60,34\n301-2000 up mouse=3,0\n";
const served = await serve();
const browser = await launch();
try {
  const { page } = await open(browser, served.base, { seed, script, frames: frame });
  await page.setViewport({ width: 1000, height: 800 });
  await waitEnded(page);
  // The line that says where the game stopped is the tests' business.
  await page.$eval("#over", (e) => { e.hidden = true; });
  await page.screenshot({ path: out });
} finally {
  await browser.close();
  served.server.close();
}
