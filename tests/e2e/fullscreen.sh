#!/usr/bin/env bash
# The fullscreen game, with and without a window manager, at screens of two
# shapes: its window covers the screen (without a window manager the game
# sizes it itself) and the picture is scaled to the screen's height, 4:3
# kept, black bars at the sides (none on a 4:3 screen).
source "$(dirname "$0")/lib.bash"
game=$1 sim=$2
make_reference "$sim"
#      window manager  screen
rows=("none            1024x768"
      "openbox         1024x768"
      "none            1280x720"
      "openbox         1280x720")
for row in "${rows[@]}"; do
  read -r wm screen <<<"$row"
  echo "== $wm, $screen"
  start_xvfb "$screen"
  [ "$wm" = none ] || start_wm
  start_game "$game" --seed 5
  geometry=$(window_geometry "$WINDOW")
  echo "window: $geometry"
  [ "$geometry" = "0 0 ${screen%x*} ${screen#*x}" ] || { echo "the window does not cover the screen"; exit 1; }
  wait_picture_in "$geometry" 240 || { cat "$out/stderr"; exit 1; }
  quit_game 30
  [ "$RC" = 0 ] || { echo "exit status $RC"; cat "$out/stderr"; exit 1; }
  stop_display
done
