#!/usr/bin/env bash
# However the window goes, the game ends without a flood of X errors: asked to
# close (a window manager's close button) or destroyed by the X server
# (a window manager's kill, xdotool windowclose), it takes the release path
# with status 0; when its connection to the X server is cut, it says so in
# one line of its own and exits 1.
source "$(dirname "$0")/lib.bash"
close_tool=$3
#     status | what the game's own lines hold                        | how, given the window
# The window destroyed by the server, three times over: SDL's wait for the
# window's unmapping as it is destroyed once hung about every other time.
rows=("0 | arena seed                                             | $close_tool"
      "0 | arena seed                                             | xdotool windowclose"
      "0 | arena seed                                             | xdotool windowclose"
      "0 | arena seed                                             | xdotool windowclose"
      "1 | the connection to the X display \":[0-9]*\" was lost | xdotool windowkill")
for row in "${rows[@]}"; do
  IFS='|' read -r status want how <<<"$row"
  status=${status// /} want=$(sed 's/^ *//; s/ *$//' <<<"$want")
  read -r -a command <<<"$how"
  echo "== ${command[*]}"
  start_xvfb
  start_game "$1"
  # Closed once it runs its frames, not while it is still starting.
  for _ in $(seq 1 200); do grep -q 'arena seed' "$out/stderr" && break; sleep 0.05; done
  sleep 1
  "${command[@]}" "$WINDOW"
  wait_exit "$PID" 20
  echo "exit status: $RC"; cat "$out/stderr"
  [ "$RC" = "$status" ] || { echo "want status $status"; exit 1; }
  foreign=$(foreign_lines "$out/stderr")
  [ -z "$foreign" ] || { echo "lines that are not the game's own:"; echo "$foreign"; exit 1; }
  grep -q "^velmarond: .*$want" "$out/stderr" || { echo "no line holding '$want'"; exit 1; }
  stop_display
done
