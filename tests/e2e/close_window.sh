#!/usr/bin/env bash
# Closing the game's window ends it through the release path, with status 0.
source "$(dirname "$0")/lib.bash"
game=$1
close_tool=$3
out=$(mktemp -d)
trap 'stop_xvfb; rm -rf "$out"' EXIT
start_xvfb
SDL_AUDIODRIVER=dummy "$game" 2>"$out/stderr" &
pid=$!
id=$(wait_window)
sleep 1
"$close_tool" "$id"
wait_exit "$pid" 10
echo "exit status: $RC"
[ "$RC" = 0 ] || { cat "$out/stderr"; exit 1; }
