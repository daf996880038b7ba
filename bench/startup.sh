#!/usr/bin/env bash
# The real game's start-up: from the moment it is started to its first
# presented frame (the first swap of its window, or the first update of its
# own pixels, timed by a small shim loaded with LD_PRELOAD), under Xvfb with
# llvmpipe's two threads on two pinned processors. The builds are run in turn,
# RUNS times each; for each build the median, the least and the most.
#
#   bench/startup.sh RUNS BUILD [BUILD...]      (build/release, say)
set -euo pipefail
[ $# -ge 2 ] || { echo "usage: bench/startup.sh RUNS BUILD [BUILD...]" >&2; exit 2; }
runs=$1; shift
case "$runs" in ''|*[!0-9]*|0) echo "bench/startup.sh: RUNS must be a positive whole number" >&2; exit 2 ;; esac
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../tests/e2e/lib.bash"
setup_out
cc -shared -fPIC -O2 -o "$out/shim.so" "$here/first_frame_shim.c" -ldl
start_xvfb
for i in $(seq 1 "$runs"); do
  for b in "$@"; do
    GAME_ENV=(SDL_AUDIODRIVER=dummy LP_NUM_THREADS=2 LD_PRELOAD="$out/shim.so"
              VELMAROND_START_NS="$(date +%s%N)")
    start_game taskset -c 2,3 "$b/velmarond" ||
      { echo "bench/startup.sh: the game in $b did not start:" >&2; cat "$out/stderr" >&2; exit 1; }
    quit_game 30
    ms=$(awk '/^first-frame-ms/ { print $2 }' "$out/stderr")
    [ -n "$ms" ] || { echo "bench/startup.sh: no first frame from $b" >&2; cat "$out/stderr" >&2; exit 1; }
    echo "$b $ms" >>"$out/times"
  done
done
for b in "$@"; do
  awk -v b="$b" '$1 == b { print $2 }' "$out/times" | sort -n |
    awk -v b="$b" '{ v[NR] = $1 } END { printf "%s: median %.0f ms (%.0f - %.0f) over %d runs\n", b, v[int((NR + 1) / 2)], v[1], v[NR], NR }'
done
