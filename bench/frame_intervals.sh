#!/usr/bin/env bash
# How steadily the real game's frames come: the game replays a walk under
# Xvfb, the game and the X server pinned to two processors, Mesa's llvmpipe
# drawing, and writes --times; a small shim loaded with LD_PRELOAD notes when
# each picture has gone to the window. Over the 60 s of play after the intro
# (frames 301 to 2800), for the frames' starts and for the pictures shown:
# the frames, the 1st percentile, the median, the 99th percentile and the
# largest of the intervals, and how many came more than one frame (24 ms)
# after their deadline (an interval over 48 ms); and the 99th percentile of
# the frames' logic and drawing.
#
#   bench/frame_intervals.sh BUILD [CPUS [RUNS]]
#
# BUILD is a build folder (build/release). Defaults: processors 2,3, 1 run.
# GAME_ARGS go to the game (GAME_ARGS=--no-vsync). TIMES_KEEP=FOLDER keeps
# each run's times file and shown times there.
set -euo pipefail
[ $# -ge 1 ] || { echo "usage: bench/frame_intervals.sh BUILD [CPUS [RUNS]]" >&2; exit 2; }
build=$1 cpus=${2:-2,3} runs=${3:-1}
[ -x "$build/velmarond" ] || { echo "bench/frame_intervals.sh: no game at $build/velmarond" >&2; exit 2; }
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../tests/e2e/lib.bash"
setup_out
cc -shared -fPIC -O2 -o "$out/shim.so" "$here/shown_frames_shim.c" -ldl
start_xvfb
taskset -a -p -c "$cpus" "$XVFB_PID" >/dev/null

# The walk: the intro (300 frames) with no input, then 2,600 frames of
# walking and turning, 100 frames each way.
{
  echo "seed 5"
  awk 'BEGIN { n = split("up mouse=12,0|up d|up mouse=-9,3|down a|up|w mouse=20,-2|s d|up a mouse=-15,0", m, "|")
               for (f = 300; f < 2900; f += 100) printf "%d-%d %s\n", f, f + 99, m[(f / 100) % n + 1] }'
} >"$out/walk.rec"

# The value at fraction $3 (nearest rank) of column $2 of the file $1.
pick() {
  sort -g -k "$2,$2" "$1" | awk -v c="$2" -v q="$3" '{ v[NR] = $c }
    END { k = int(q * NR + 0.999999); if (k < 1) k = 1; print v[k] }'
}
# One line of figures, run $1, named $2, for the intervals in milliseconds
# in column 1 of the file $3.
row() {
  printf "%-4s %-8s %6d %7.2f %10.2f %7.2f %7.2f %5d" "$1" "$2" "$(wc -l <"$3")" "$(pick "$3" 1 0.01)" \
    "$(pick "$3" 1 0.5)" "$(pick "$3" 1 0.99)" "$(pick "$3" 1 1)" "$(awk '$1 > 48' "$3" | wc -l)"
}

echo "run  what     frames   p1_ms  median_ms  p99_ms  max_ms  late  logic_p99_ms  drawing_p99_ms"
for i in $(seq 1 "$runs"); do
  # shellcheck disable=SC2086 # GAME_ARGS is a list of words
  env SDL_AUDIODRIVER=dummy LIBGL_ALWAYS_SOFTWARE=1 LP_NUM_THREADS=2 LD_PRELOAD="$out/shim.so" \
    VELMAROND_SHOWN_FILE="$out/shown" taskset -c "$cpus" "$build/velmarond" --replay "$out/walk.rec" \
    --times "$out/times" ${GAME_ARGS:-} 2>"$out/stderr" || {
      echo "bench/frame_intervals.sh: the game failed:" >&2; cat "$out/stderr" >&2; exit 1; }
  if [ -n "${TIMES_KEEP:-}" ]; then cp "$out/times" "$TIMES_KEEP/times.$i"; cp "$out/shown" "$TIMES_KEEP/shown.$i"; fi
  # The frames of the 60 s after the intro: interval, logic, drawing.
  awk 'NR > 1 && $1 > 300 && $1 <= 2800 { print $4 / 1000, $2 / 1000, $3 / 1000 }' "$out/times" >"$out/play"
  # Every frame shows one picture: the pictures of the same frames.
  frames=$(($(wc -l <"$out/times") - 1))
  [ "$(wc -l <"$out/shown")" = "$frames" ] ||
    { echo "bench/frame_intervals.sh: $(wc -l <"$out/shown") pictures for $frames frames" >&2; exit 1; }
  awk 'NR > 300 && NR <= 2800 { print ($1 - last) / 1000 } { last = $1 }' "$out/shown" >"$out/pictures"
  row "$i" started "$out/play"
  printf " %13.2f %15.2f\n" "$(pick "$out/play" 2 0.99)" "$(pick "$out/play" 3 0.99)"
  row "$i" shown "$out/pictures"
  echo
done
