#!/usr/bin/env bash
# The real game's CPU use, two builds paired: each build's game runs in turn
# (before, after, before, after, ...) under Xvfb on the same pinned
# processors, with llvmpipe's two threads, and its user + system time is read
# from /proc/PID/stat over SECONDS of play after the intro. For each pair:
# both figures (in cores) and after / before; then the median of the ratios.
#
#   bench/real_cpu.sh BEFORE_BUILD AFTER_BUILD [PAIRS [SECONDS [CPUS]]]
#
# BUILD is a build folder (build/release). Defaults: 5 pairs, 15 s, 2,3.
# GAME_ARGS go to both games (GAME_ARGS="--seed 5" when both builds take
# it); without a seed each run has its own arena, which is part of the spread.
set -euo pipefail
[ $# -ge 2 ] || { echo "usage: bench/real_cpu.sh BEFORE_BUILD AFTER_BUILD [PAIRS [SECONDS [CPUS]]]" >&2; exit 2; }
before=$1 after=$2 pairs=${3:-5} seconds=${4:-15} cpus=${5:-2,3}
for b in "$before" "$after"; do
  [ -x "$b/velmarond" ] || { echo "bench/real_cpu.sh: no game at $b/velmarond" >&2; exit 2; }
done
source "$(dirname "$0")/../tests/e2e/lib.bash"
setup_out
start_xvfb
ticks=$(getconf CLK_TCK)
cpu() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }

# Cores used by one run of the game in folder $1.
run() {
  GAME_ENV=(SDL_AUDIODRIVER=dummy LP_NUM_THREADS=2)
  # shellcheck disable=SC2086 # GAME_ARGS is a list of words
  start_game taskset -c "$cpus" "$1/velmarond" ${GAME_ARGS:-} ||
    { echo "bench/real_cpu.sh: the game in $1 did not start:" >&2; cat "$out/stderr" >&2; exit 1; }
  sleep 8  # the intro
  local c0 t0 c1 t1
  c0=$(cpu "$PID"); t0=$(date +%s.%N)
  sleep "$seconds"
  c1=$(cpu "$PID"); t1=$(date +%s.%N)
  quit_game 30
  [ "$RC" = 0 ] || { echo "bench/real_cpu.sh: the game in $1 ended with $RC" >&2; exit 1; }
  awk -v c0="$c0" -v c1="$c1" -v t0="$t0" -v t1="$t1" -v hz="$ticks" \
    'BEGIN { printf "%.3f\n", (c1 - c0) / hz / (t1 - t0) }'
}

echo "pair  before  after  after/before   (cores)"
for i in $(seq 1 "$pairs"); do
  b=$(run "$before") && a=$(run "$after") || exit 1
  echo "$i $b $a" | awk '{ printf "%-5s %6.3f %6.3f %6.3f\n", $1, $2, $3, $3 / $2 }' | tee -a "$out/ratios"
done
awk '{ print $4 }' "$out/ratios" | sort -n |
  awk '{ v[NR] = $1 } END { printf "median after/before %.3f (%.3f - %.3f)\n", v[int((NR + 1) / 2)], v[1], v[NR] }'
