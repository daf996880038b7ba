#!/usr/bin/env bash
# The fullscreen game, with and without a window manager, at screens of two
# shapes: its window covers the screen (without a window manager the game
# sizes it itself) and the picture is scaled to the screen's height, 4:3
# kept, black bars at the sides (none on a 4:3 screen). A window manager is
# told that the window is fullscreen; Alt+Enter takes it to an ordinary
# 800 x 600 window (no longer fullscreen for the window manager) and back.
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
  if [ "$wm" != none ]; then
    xprop -id "$WINDOW" _NET_WM_STATE | grep -q _NET_WM_STATE_FULLSCREEN ||
      { echo "the window manager was not told of fullscreen"; xprop -id "$WINDOW" _NET_WM_STATE; exit 1; }
  fi
  if [ "$screen" = 1280x720 ]; then
    xdotool windowfocus --sync "$WINDOW" 2>/dev/null || true
    xdotool key alt+Return
    windowed=$(wait_size 800 600) || exit 1
    wait_picture_in "$windowed" 60 || exit 1
    if [ "$wm" != none ] && xprop -id "$WINDOW" _NET_WM_STATE | grep -q _NET_WM_STATE_FULLSCREEN; then
      echo "an ordinary window still fullscreen for the window manager"; exit 1
    fi
    xdotool key alt+Return
    geometry=$(wait_geometry "$geometry") || exit 1
    wait_picture_in "$geometry" 60 || exit 1
  fi
  quit_game 30
  [ "$RC" = 0 ] || { echo "exit status $RC"; cat "$out/stderr"; exit 1; }
  stop_display
done
