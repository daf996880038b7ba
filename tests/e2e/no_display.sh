#!/usr/bin/env bash
# With no display the game says so in one line and exits 1: it never falls
# back to a window nobody can see.
set -uo pipefail
game=$1
err=$(mktemp)
trap 'rm -f "$err"' EXIT
env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER SDL_AUDIODRIVER=dummy "$game" 2>"$err" >/dev/null
rc=$?
echo "exit status: $rc; stderr:"; cat "$err"
[ "$rc" = 1 ] || exit 1
[ "$(wc -l <"$err")" -eq 1 ] || { echo "expected exactly one line"; exit 1; }
# Even when SDL is told to use an invisible driver, the game refuses it.
env -u DISPLAY -u WAYLAND_DISPLAY SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy "$game" 2>"$err" >/dev/null
rc=$?
echo "offscreen driver: exit status: $rc; stderr:"; cat "$err"
[ "$rc" = 1 ] && [ "$(wc -l <"$err")" -eq 1 ]
