#!/usr/bin/env bash
# A press shorter than a frame still counts: taps of the mouse button and of a
# walk key, each pressed and released between two frames, are held in the next
# frame, so the recording holds each of them once and the harness replays the
# game the player had; a tap of Escape ends the game.
# Arguments: the game, the harness.
source "$(dirname "$0")/lib.bash"
game=$1
sim=$2
setup_out
start_xvfb
fail() { echo "$*"; cat "$out/rec" 2>/dev/null; exit 1; }
# Lines of the recording that hold token $1, each a run of frames.
runs_of() { grep -cE "^[0-9-]+ (.* )?$1( |$)" "$out/rec" || true; }

start_game "$game" --seed 31 --record "$out/rec" --dump "$out/game.jsonl"
wait_recorded "$out/rec" 320 || fail "the game never ran its frames"
for tap in "click 1" "key w"; do
  read -r -a command <<<"$tap"
  for _ in 1 2 3 4 5; do
    at=$(recorded "$out/rec")
    xdotool "${command[@]}"
    wait_recorded "$out/rec" $((at + 3)) || fail "the game stopped running its frames"
  done
done
# Quick taps of Escape, each shorter than a frame.
xdotool key Escape key Escape key Escape
wait_exit "$PID" 20
echo "exit status: $RC; the recording:"; cat "$out/rec"
[ "$RC" = 0 ] || fail "the game did not end on a tap of Escape"
[ "$(runs_of lbutton)" = 5 ] || fail "want 5 runs of lbutton, one a click"
[ "$(runs_of w)" = 5 ] || fail "want 5 runs of w, one a tap"
tail -n 1 "$out/rec" | grep -qE '(^| )escape( |$)' || fail "the last frame does not hold escape"
# The harness replays the same game from the recording.
"$sim" --input "$out/rec" --dump "$out/sim.jsonl" 2>"$out/sim.err" || fail "the harness failed"
cmp "$out/game.jsonl" "$out/sim.jsonl" || fail "the harness's dump differs from the game's"
echo ok
