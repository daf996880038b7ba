// The harness built for Node (build/web-build/velmarond-sim-node.js) against
// the native one: the game's arithmetic and its mix as WebAssembly does them,
// the track read from resources/ as the page fetches it, byte for byte the
// same dump and sound over an intro and a long monkey game.
import assert from "node:assert/strict";
import { spawnSync } from "node:child_process";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { test } from "node:test";
import { root, sim } from "./harness.mjs";

const program = process.env.VELMAROND_SIM_NODE ||
  path.join(root, "build/web-build/velmarond-sim-node.js");

const games = [
  ["the intro", ["--seed", "3", "--frames", "300"]],
  ["a monkey's game", ["--seed", "99", "--monkey", "5", "--frames", "3000"]],
];

test("the harness under Node writes the native harness's dump and sound", () => {
  assert.ok(fs.existsSync(program), `${program} is missing: scripts/web builds it`);
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), "velmarond-sim-node-"));
  try {
    for (const [name, args] of games) {
      const out = (side) => ["--dump", path.join(dir, `${side}.jsonl`), "--audio", path.join(dir, `${side}.wav`)];
      sim([...args, ...out("native")]);
      const run = spawnSync(process.execPath, [program, ...args, ...out("node")], { encoding: "utf8" });
      assert.equal(run.status, 0, `${name}: ${run.stdout}${run.stderr}`);
      assert.equal(run.stderr, "", `${name}: the track was not read`);
      for (const file of ["jsonl", "wav"]) {
        const native = fs.readFileSync(path.join(dir, `native.${file}`));
        assert.ok(native.length > 1000, `${name}: the native ${file} is nearly empty`);
        assert.ok(native.equals(fs.readFileSync(path.join(dir, `node.${file}`))),
                  `${name}: the ${file} under Node differs from the native harness's`);
      }
    }
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
  }
});
