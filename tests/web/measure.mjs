// The frame cost in the browser over a whole game: the page run with
// times=1 (each frame waits for the renderer; the page's animation frames
// still pace it at 24 ms a frame), the page's own figures (frame median,
// p95, p99, max, and its wall time against the game's), and the CPU time of
// Chromium's GPU process, where SwiftShader draws, over the game.
//   node tests/web/measure.mjs [SEED] [FRAMES] [SCRIPT-FILE]
// VELMAROND_PERF=FILE records the GPU process with perf (call graphs) into
// FILE while the game runs. bench/web_frames.sh runs this on pinned cores.
import { spawn } from "node:child_process";
import fs from "node:fs";
import { launch, open, serve, waitEnded } from "./harness.mjs";

const seed = process.argv[2] || "777";
const frames = process.argv[3] || "3000";
const query = { seed, frames, times: "1" };
if (process.argv[4]) query.script = fs.readFileSync(process.argv[4], "utf8");

// The processes below `root`, by pid, with their command lines.
function descendants(root) {
  const parentOf = new Map();
  for (const name of fs.readdirSync("/proc")) {
    if (!/^\d+$/.test(name)) continue;
    try {
      const stat = fs.readFileSync(`/proc/${name}/stat`, "utf8");
      parentOf.set(Number(name), Number(stat.slice(stat.lastIndexOf(")") + 2).split(" ")[1]));
    } catch {
      // gone meanwhile
    }
  }
  const out = [];
  for (const pid of parentOf.keys()) {
    for (let p = parentOf.get(pid); p !== undefined && p > 1; p = parentOf.get(p)) {
      if (p === root) {
        out.push(pid);
        break;
      }
    }
  }
  return out;
}

function gpuProcess(browserPid) {
  for (const pid of descendants(browserPid)) {
    try {
      if (fs.readFileSync(`/proc/${pid}/cmdline`, "utf8").includes("--type=gpu-process")) return pid;
    } catch {
      // gone meanwhile
    }
  }
  return 0;
}

// User + system seconds of a process, all its threads.
function cpuSeconds(pid) {
  const stat = fs.readFileSync(`/proc/${pid}/stat`, "utf8");
  const fields = stat.slice(stat.lastIndexOf(")") + 2).split(" ");
  return (Number(fields[11]) + Number(fields[12])) / 100;
}

const served = await serve();
const browser = await launch();
let perf = null;
try {
  const { page, other } = await open(browser, served.base, query);
  await page.waitForFunction(() => document.body.dataset.state === "running", { timeout: 120000 });
  const gpu = gpuProcess(browser.process().pid);
  const cpu0 = gpu ? cpuSeconds(gpu) : 0;
  if (gpu && process.env.VELMAROND_PERF) {
    perf = spawn("perf", ["record", "-g", "-q", "-o", process.env.VELMAROND_PERF, "-p", String(gpu)], {
      stdio: "ignore",
    });
  }
  await waitEnded(page, 3600 * 1000);
  const cpu1 = gpu ? cpuSeconds(gpu) : 0;
  if (perf) {
    const done = new Promise((resolve) => perf.on("exit", resolve));
    perf.kill("SIGINT");
    await done;
  }
  const times = other.filter((l) => l.includes("frame_ms"));
  console.log(times.join("\n") || other.join("\n"));
  if (gpu) {
    const n = Number(/frames (\d+)/.exec(times[0] || "")?.[1] || frames);
    console.log(`gpu_process cpu_s ${(cpu1 - cpu0).toFixed(2)} ms_per_frame ${(((cpu1 - cpu0) * 1000) / n).toFixed(2)}`);
  } else {
    console.log("gpu_process not found");
  }
} finally {
  if (perf && perf.exitCode === null) perf.kill("SIGINT");
  await browser.close();
  served.server.close();
}
