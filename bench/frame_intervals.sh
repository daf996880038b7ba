#!/usr/bin/env bash
# How steadily the real game's frames come: the game replays a walk under
# Xvfb, the game and the X server pinned to two processors, Mesa's llvmpipe
# drawing, and writes --times; from the 60 s of play after the intro (frames
# 301 to 2800) it prints the frames, the 1st percentile, the median, the
# 99th percentile and the largest of the intervals between frame starts, and
# how many frames started more than one frame (24 ms) after their deadline.
#
#   bench/frame_intervals.sh BUILD [CPUS [RUNS]]
#
# BUILD is a build folder (build/release). Defaults: processors 2,3, 1 run.
# GAME_ARGS go to the game (GAME_ARGS=--no-vsync). TIMES_KEEP=FOLDER keeps
# each run's times file there.
set -euo pipefail
[ $# -ge 1 ] || { echo "usage: bench/frame_intervals.sh BUILD [CPUS [RUNS]]" >&2; exit 2; }
build=$1 cpus=${2:-2,3} runs=${3:-1}
[ -x "$build/velmarond" ] || { echo "bench/frame_intervals.sh: no game at $build/velmarond" >&2; exit 2; }
source "$(dirname "$0")/../tests/e2e/lib.bash"
setup_out
start_xvfb
taskset -a -p -c "$cpus" "$XVFB_PID" >/dev/null

# The walk: the intro (300 frames) with no input, then 2,600 frames of
# walking and turning, 100 frames each way.
{
  echo "seed 5"
  awk 'BEGIN { n = split("up mouse=12,0|up d|up mouse=-9,3|down a|up|w mouse=20,-2|s d|up a mouse=-15,0", m, "|")
               for (f = 300; f < 2900; f += 100) printf "%d-%d %s\n", f, f + 99, m[(f / 100) % n + 1] }'
} >"$out/walk.rec"

# The value at fraction $2 (nearest rank) of column $1 of the play's frames.
pick() {
  sort -g -k "$1,$1" "$out/play" | awk -v c="$1" -v q="$2" '{ v[NR] = $c }
    END { k = int(q * NR + 0.999999); if (k < 1) k = 1; print v[k] }'
}

echo "run  frames   p1_ms  median_ms  p99_ms  max_ms  late   logic_p99_ms  render_p99_ms"
for i in $(seq 1 "$runs"); do
  # shellcheck disable=SC2086 # GAME_ARGS is a list of words
  env SDL_AUDIODRIVER=dummy LIBGL_ALWAYS_SOFTWARE=1 LP_NUM_THREADS=2 \
    taskset -c "$cpus" "$build/velmarond" --replay "$out/walk.rec" --times "$out/times" \
    ${GAME_ARGS:-} 2>"$out/stderr" || {
      echo "bench/frame_intervals.sh: the game failed:" >&2; cat "$out/stderr" >&2; exit 1; }
  [ -n "${TIMES_KEEP:-}" ] && cp "$out/times" "$TIMES_KEEP/times.$i"
  # The frames of the 60 s after the intro: frame, logic, drawing, interval.
  awk 'NR > 1 && $1 > 300 && $1 <= 2800 { print $4 / 1000, $2 / 1000, $3 / 1000 }' "$out/times" >"$out/play"
  late=$(awk '$1 > 48' "$out/play" | wc -l)
  printf "%-4s %6d %7.2f %10.2f %7.2f %7.2f %5d %14.2f %14.2f\n" "$i" "$(wc -l <"$out/play")" \
    "$(pick 1 0.01)" "$(pick 1 0.5)" "$(pick 1 0.99)" "$(pick 1 1)" "$late" "$(pick 2 0.99)" \
    "$(pick 3 0.99)"
done
