#!/usr/bin/env bash
# The real game under Xvfb: it opens its window, presents frames, and ends
# with status 0 when Escape is held for a few frames.
source "$(dirname "$0")/lib.bash"
game=$1
out=$(mktemp -d)
trap 'stop_xvfb; rm -rf "$out"' EXIT
start_xvfb
SDL_AUDIODRIVER=dummy "$game" 2>"$out/stderr" &
pid=$!
wait_window >/dev/null
sleep 2
import -window root "$out/shot.png"
# The arena's wire lines are drawn: the picture is not all black.
colours=$(convert "$out/shot.png" -format '%k' info:)
echo "distinct colours on screen: $colours"
[ "$colours" -gt 4 ] || { echo "the screen stayed black"; cat "$out/stderr"; exit 1; }
hold_escape
wait_exit "$pid" 10
echo "exit status: $RC"
[ "$RC" = 0 ] || { cat "$out/stderr"; exit 1; }
