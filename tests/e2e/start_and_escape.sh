#!/usr/bin/env bash
# The real game under Xvfb: it opens its window, presents frames, and ends
# with status 0 when Escape is held for a few frames.
source "$(dirname "$0")/lib.bash"
start_game "$1"
sleep 2
import -window root "$out/shot.png"
# The arena's wire lines are drawn: the picture is not all black.
colours=$(convert "$out/shot.png" -format '%k' info:)
echo "distinct colours on screen: $colours"
[ "$colours" -gt 4 ] || { echo "the screen stayed black"; cat "$out/stderr"; exit 1; }
hold_escape
wait_exit "$PID" 10
echo "exit status: $RC"
[ "$RC" = 0 ] || { cat "$out/stderr"; exit 1; }
