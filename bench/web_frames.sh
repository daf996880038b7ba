#!/usr/bin/env bash
# The page's paced 3000-frame game (seed 777) on two pinned cores with
# SwiftShader: Chromium and all its processes run under `taskset -c CPUS`,
# the page with times=1 (each frame waits for the GPU process, the animation
# frames pace it at the game's 24 ms a frame). Each run prints the page's
# figures (frame median, p95, p99, max; wall time against the game's 72 s and
# how far behind, in %) and the GPU process's CPU time per frame; then the
# median of the runs and their spread.
#
#   bench/web_frames.sh [RUNS [CPUS [SEED [FRAMES]]]]
#
# Defaults: 3 runs, cores 13,14, seed 777, 3000 frames. Needs build/web/
# (scripts/web) and tests/web's packages. VELMAROND_WEB_DIR picks another
# build/web/; VELMAROND_PERF=FILE records the GPU process of the first run
# with perf into FILE (then `perf report -i FILE --no-children`).
#
# Two ways to come nearer a player's machine without a GPU:
# VELMAROND_NO_GPU=1 starts Chromium as on a desktop with no usable GPU
# (tests/web/harness.mjs): WebGL on SwiftShader, compositing in software.
# VELMAROND_SEEN_CORES=1 also shows Chromium only the pinned cores (the
# system's list of online cores, in a mount namespace of its own), so that
# SwiftShader starts a worker for each of them as on a machine of that many
# cores, not one for each core of this one; it needs root.
set -euo pipefail
runs=${1:-3} cpus=${2:-13,14} seed=${3:-777} frames=${4:-3000}
here=$(cd "$(dirname "$0")/.." && pwd)
[ -s "${VELMAROND_WEB_DIR:-$here/build/web}/velmarond.wasm" ] ||
  { echo "bench/web_frames.sh: no web build (run scripts/web)" >&2; exit 2; }
[[ $cpus =~ ^[0-9]+([,-][0-9]+)*$ ]] ||
  { echo "bench/web_frames.sh: CPUS is a list of cores such as 13,14 or 12-13" >&2; exit 2; }
seen=${VELMAROND_SEEN_CORES:-0}
[ "$seen" != 1 ] || [ "$(id -u)" = 0 ] ||
  { echo "bench/web_frames.sh: VELMAROND_SEEN_CORES=1 needs root (a mount namespace)" >&2; exit 2; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
echo "$cpus" >"$work/online"
# Chromium pinned, with every process it starts; with the cores seen, in a
# mount namespace where the list of online cores is the pinned ones.
seen_prefix=
[ "$seen" != 1 ] ||
  seen_prefix="unshare -m sh -c 'mount --bind \"\$0\" /sys/devices/system/cpu/online && exec \"\$@\"' $work/online"
cat >"$work/chromium" <<WRAP
#!/bin/sh
exec $seen_prefix taskset -c $cpus ${CHROMIUM:-/usr/bin/chromium} "\$@"
WRAP
chmod +x "$work/chromium"
perf_file=${VELMAROND_PERF:-}
for ((i = 1; i <= runs; ++i)); do
  CHROMIUM="$work/chromium" VELMAROND_PERF="$perf_file" \
    node "$here/tests/web/measure.mjs" "$seed" "$frames" | tee -a "$work/all"
  perf_file=
done
awk '
  function median(a, n,   i, j, t) {
    for (i = 2; i <= n; ++i) for (j = i; j > 1 && a[j - 1] > a[j]; --j) { t = a[j]; a[j] = a[j - 1]; a[j - 1] = t }
    return n % 2 ? a[(n + 1) / 2] : (a[n / 2] + a[n / 2 + 1]) / 2
  }
  function show(name, a, n,   lo, hi, i) {
    lo = hi = a[1]
    for (i = 2; i <= n; ++i) { if (a[i] < lo) lo = a[i]; if (a[i] > hi) hi = a[i] }
    printf "%-22s median %7.2f  (%.2f-%.2f)\n", name, median(a, n), lo, hi
  }
  /frame_ms frames/ {
    ++n
    for (f = 1; $f != "frame_ms"; ++f) {}
    for (i = f + 1; i < NF; i += 2) v[$i, n] = $(i + 1)
  }
  /^gpu_process/ { ++g; gpu[g] = $5 }
  END {
    print "== " n " runs"
    split("median p95 p99 max wall_s behind_pct", keys, " ")
    for (k = 1; k <= 6; ++k) { for (r = 1; r <= n; ++r) a[r] = v[keys[k], r]; show("frame " keys[k], a, n) }
    for (r = 1; r <= g; ++r) a[r] = gpu[r]
    if (g) show("gpu process ms/frame", a, g)
  }' "$work/all"
