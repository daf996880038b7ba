#!/usr/bin/env bash
# --window opens an ordinary window of the size asked for, the picture
# letterboxed into whatever size it has; resized, the picture follows. Alt+Enter
# takes it over the whole screen and back to the size it had. With and without
# a window manager.
source "$(dirname "$0")/lib.bash"
game=$1 sim=$2
make_reference "$sim"

# Waits until the window ($WINDOW) has the size $1 x $2 and stays where it
# is for a moment (a window manager may size a window before it moves it);
# prints its geometry.
wait_size() {
  local g="" last="" still=0
  for _ in $(seq 1 150); do
    g=$(window_geometry "$WINDOW")
    if [ "${g#* * }" = "$1 $2" ] && [ "$g" = "$last" ]; then
      still=$((still + 1))
      [ "$still" -ge 3 ] && { echo "$g"; return 0; }
    else
      still=0
    fi
    last=$g
    sleep 0.2
  done
  echo "the window is $g, not a still $1 x $2" >&2
  return 1
}

# Waits until the window ($WINDOW) stands exactly at $1 (X Y W H): a window
# manager may size a window before it moves it.
wait_geometry() {
  local g=""
  for _ in $(seq 1 100); do
    g=$(window_geometry "$WINDOW")
    [ "$g" = "$1" ] && { echo "$g"; return 0; }
    sleep 0.1
  done
  echo "the window is at $g, not $1" >&2
  return 1
}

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
