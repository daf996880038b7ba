#!/usr/bin/env bash
# A real game recorded and replayed: the game under Xvfb, walked, turned and
# fired by xdotool, writes its recording and its dump; the harness given the
# recording, and the game replaying it, give the same dump byte for byte. A
# killed game's recording replays up to its last frame.
# Arguments: the game, the harness.
source "$(dirname "$0")/lib.bash"
game=$1
sim=$2
out=$(mktemp -d)
trap 'stop_xvfb; rm -rf "$out"' EXIT
start_xvfb
fail() { echo "$*"; cat "$out"/*.err 2>/dev/null; exit 1; }
# The sound device is the dummy one, as in the harness every sound that is
# asked for starts.
SDL_AUDIODRIVER=dummy "$game" --seed 4242 --record "$out/game.rec" --dump "$out/game.jsonl" \
  2>"$out/game.err" &
PID=$!
wait_window >/dev/null
for _ in $(seq 1 100); do grep -q '^velmarond: arena seed 4242$' "$out/game.err" && break; sleep 0.05; done
grep -q '^velmarond: arena seed 4242$' "$out/game.err" || fail "no seed line"
# Past the intro, then walk, turn and fire.
wait_recorded "$out/game.rec" 305 || fail "the game never reached frame 305"
xdotool keydown Up; sleep 1; xdotool mousemove_relative -- 40 0; sleep 0.5
xdotool keydown a; sleep 0.5; xdotool keyup a
xdotool mousedown 1; sleep 0.3; xdotool mouseup 1; sleep 0.3
xdotool mousemove_relative -- -25 10; sleep 0.5; xdotool keyup Up
xdotool keydown Down; sleep 0.4; xdotool keyup Down
hold_escape
wait_exit "$PID" 20
[ "$RC" = 0 ] || fail "the game ended with $RC"
frames=$(wc -l <"$out/game.jsonl")
echo "the game ran $frames frames; its recording:"; cat "$out/game.rec"
[ "$frames" -gt 330 ] || fail "too few frames"
grep -q '^seed 4242$' "$out/game.rec" || fail "no seed in the recording"
grep -q 'up' "$out/game.rec" && grep -q 'mouse=' "$out/game.rec" && grep -q 'lbutton' "$out/game.rec" \
  || fail "the walk, the turn or the shot is missing from the recording"

# The harness, from the recording alone.
"$sim" --input "$out/game.rec" --dump "$out/sim.jsonl" 2>"$out/sim.err" || fail "the harness failed"
cmp "$out/game.jsonl" "$out/sim.jsonl" || fail "the harness's dump differs from the game's"
# A --seed that disagrees with the recording is refused.
if "$sim" --seed 1 --input "$out/game.rec" 2>"$out/seed.err"; then fail "a wrong seed was taken"; fi
grep -q "disagrees with the recording's seed 4242" "$out/seed.err" || fail "no word on the seed"

# The game, replaying it in its window.
SDL_AUDIODRIVER=dummy "$game" --replay "$out/game.rec" --dump "$out/replay.jsonl" 2>"$out/replay.err" &
PID=$!
wait_exit "$PID" 60
[ "$RC" = 0 ] || fail "the replay ended with $RC"
cmp "$out/game.jsonl" "$out/replay.jsonl" || fail "the replay's dump differs from the game's"

# A killed game leaves a recording up to its last frame.
SDL_AUDIODRIVER=dummy "$game" --seed 77 --record "$out/killed.rec" 2>"$out/killed.err" &
PID=$!
wait_window >/dev/null
wait_recorded "$out/killed.rec" 60 || fail "the game never reached frame 60"
xdotool keydown Right; sleep 0.5
kill -9 "$PID"; wait "$PID" 2>/dev/null || true
xdotool keyup Right
echo "the killed game's recording:"; cat "$out/killed.rec"
"$sim" --input "$out/killed.rec" --dump "$out/killed.jsonl" 2>"$out/killed-sim.err" || fail "the killed recording does not replay"
[ "$(wc -l <"$out/killed.jsonl")" -gt 50 ] || fail "the killed recording is too short"
echo ok
