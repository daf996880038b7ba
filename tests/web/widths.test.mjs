// The input script's cases (tests/web/input_script_widths.cpp) built by the
// web preset and run under Node: the parser with WebAssembly's 32-bit long
// and size_t, where the desktop build has 64-bit ones.
import assert from "node:assert/strict";
import { spawnSync } from "node:child_process";
import fs from "node:fs";
import path from "node:path";
import { test } from "node:test";
import { root } from "./harness.mjs";

const program = process.env.VELMAROND_SCRIPT_WIDTHS ||
  path.join(root, "build/web-build/velmarond-script-widths.js");

test("the input script's numbers read the same with WebAssembly's widths", () => {
  assert.ok(fs.existsSync(program), `${program} is missing: scripts/web builds it`);
  const run = spawnSync(process.execPath, [program], { encoding: "utf8" });
  assert.equal(run.status, 0, run.stdout + run.stderr);
  // Really the web build's widths, and every case looked at.
  assert.match(run.stdout, /^\d+ cases, 0 failed \(long 32 bits, size_t 32 bits\)$/m, run.stdout);
});
