#!/usr/bin/env bash
# However the game ends, its recording and its dump are whole and in place and
# no temporary file is left beside them: a signal that asks it to end (a closed
# terminal, Ctrl+C, Ctrl+\, kill, a reader gone from a pipe) ends it as a close
# would, with 128 and the signal's number for its status; the window destroyed
# ends it with 0, the connection to the X server cut with 1. Either way the
# harness, given the recording, makes the same dump. A recording written into
# a pipe is whole as well.
# Arguments: the game, the harness.
source "$(dirname "$0")/lib.bash"
game=$1
sim=$2
setup_out
fail() { echo "$*"; ls -la "$out/run"; exit 1; }
# The game's outputs are whole: the dump has a line for each recorded frame,
# nothing else is in the folder, and the harness makes the same dump. With
# $1 = lost, the game may have been cut off in a frame whose input it had
# recorded and whose state it had not yet dumped.
check_outputs() {
  local extra frames lines
  extra=$(ls -A "$out/run" | grep -vxE 'rec|dump|err' || true)
  [ -z "$extra" ] || fail "left behind: $extra"
  frames=$(recorded "$out/run/rec") lines=$(wc -l <"$out/run/dump")
  [ "$lines" = "$frames" ] || { [ "${1:-}" = lost ] && [ "$lines" = $((frames - 1)) ]; } ||
    fail "the dump's $lines lines do not hold the recording's $frames frames"
  "$sim" --input "$out/run/rec" --dump "$out/sim.jsonl" 2>"$out/sim.err" || fail "the recording does not replay"
  head -n "$lines" "$out/sim.jsonl" | cmp "$out/run/dump" - || fail "the harness's dump differs from the game's"
}

#     status | the last line                                          | how
rows=("129 | ended by SIGHUP                                        | kill -HUP"
      "130 | ended by SIGINT                                        | kill -INT"
      "131 | ended by SIGQUIT                                       | kill -QUIT"
      "143 | ended by SIGTERM                                       | kill -TERM"
      "141 | ended by SIGPIPE                                       | kill -PIPE"
      "0   | arena seed                                             | xdotool windowclose"
      "1   | the connection to the X display \":[0-9]*\" was lost | xdotool windowkill")
for row in "${rows[@]}"; do
  IFS='|' read -r status want how <<<"$row"
  status=${status// /} want=$(sed 's/^ *//; s/ *$//' <<<"$want")
  read -r -a command <<<"$how"
  echo "== ${command[*]}"
  rm -rf "$out/run"; mkdir "$out/run"
  start_xvfb
  start_game "$game" --seed 12 --record "$out/run/rec" --dump "$out/run/dump"
  wait_recorded "$out/run/rec" 30 || fail "the game never ran its frames"
  xdotool keydown Up; sleep 0.3
  if [ "${command[0]}" = kill ]; then "${command[@]}" "$PID"; else "${command[@]}" "$WINDOW"; fi
  wait_exit "$PID" 20
  xdotool keyup Up 2>/dev/null || true
  mv "$out/stderr" "$out/run/err"
  echo "exit status: $RC"; cat "$out/run/err"
  [ "$RC" = "$status" ] || fail "want status $status"
  tail -n 1 "$out/run/err" | grep -q "^velmarond: .*$want" || fail "the last line does not hold '$want'"
  if [ "$status" = 1 ]; then check_outputs lost; else check_outputs; fi
  stop_display
done

echo "== a recording into a pipe"
rm -rf "$out/run"; mkdir "$out/run"
mkfifo "$out/fifo"
cat "$out/fifo" >"$out/run/rec" &
reader=$!
start_xvfb
start_game "$game" --seed 13 --record "$out/fifo" --dump "$out/run/dump"
for _ in $(seq 1 200); do grep -q 'arena seed' "$out/stderr" && break; sleep 0.05; done
sleep 1
xdotool keydown Left; sleep 0.4; xdotool keyup Left; sleep 0.3
quit_game
wait "$reader"
mv "$out/stderr" "$out/run/err"
cat "$out/run/err"
[ "$RC" = 0 ] || fail "the game ended with $RC"
cat "$out/run/rec"
grep -q ' left' "$out/run/rec" || fail "the walk is missing from the piped recording"
check_outputs
stop_display
echo ok
