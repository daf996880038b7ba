#!/usr/bin/env bash
# Closing the game's window ends it through the release path, with status 0.
source "$(dirname "$0")/lib.bash"
close_tool=$3
start_game "$1"
sleep 1
"$close_tool" "$WINDOW"
wait_exit "$PID" 10
echo "exit status: $RC"
[ "$RC" = 0 ] || { cat "$out/stderr"; exit 1; }
