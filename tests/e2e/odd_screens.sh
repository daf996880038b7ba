#!/usr/bin/env bash
# Fullscreen without a window manager on screens that are small, large or
# narrower than 4:3 (bars above and below): the picture is scaled into the
# window's real size, never drawn for a size the window does not have.
source "$(dirname "$0")/lib.bash"
game=$1 sim=$2
make_reference "$sim"
for screen in 320x200 768x1024 2048x1536 4000x3000; do
  echo "== $screen"
  start_xvfb "$screen"
  start_game "$game" --seed 5
  geometry=$(window_geometry "$WINDOW")
  echo "window: $geometry"
  [ "$geometry" = "0 0 ${screen%x*} ${screen#*x}" ] || { echo "the window does not cover the screen"; exit 1; }
  wait_picture_in "$geometry" 300 || { cat "$out/stderr"; exit 1; }
  quit_game 30
  [ "$RC" = 0 ] || { echo "exit status $RC"; cat "$out/stderr"; exit 1; }
  stop_display
done
