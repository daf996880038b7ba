#!/usr/bin/env bash
# --window opens an ordinary window of the size asked for, the picture
# letterboxed into whatever size it has; resized, the picture follows. Alt+Enter
# takes it over the whole screen and back to the size it had. With and without
# a window manager.
source "$(dirname "$0")/lib.bash"
game=$1 sim=$2
make_reference "$sim"

for wm in none openbox; do
  echo "== $wm"
  start_xvfb 1280x720
  [ "$wm" = none ] || start_wm
  start_game "$game" --seed 5 --window=700x400
  # Wider than 4:3: bars at the sides.
  geometry=$(wait_size 700 400)
  wait_picture_in "$geometry" 240 || { cat "$out/stderr"; exit 1; }
  # Taller than 4:3: bars above and below.
  xdotool windowsize "$WINDOW" 500 600
  geometry=$(wait_size 500 600)
  wait_picture_in "$geometry" 60 || exit 1
  xdotool windowfocus --sync "$WINDOW" 2>/dev/null || true
  xdotool key alt+Return
  geometry=$(wait_geometry "0 0 1280 720") || exit 1
  wait_picture_in "$geometry" 60 || exit 1
  xdotool key alt+Return
  geometry=$(wait_size 500 600)
  wait_picture_in "$geometry" 60 || exit 1
  quit_game 30
  [ "$RC" = 0 ] || { echo "exit status $RC"; cat "$out/stderr"; exit 1; }
  stop_display
done
