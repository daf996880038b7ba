#!/usr/bin/env bash
# The window carries the game's icon for the window manager and the task bar:
# its _NET_WM_ICON is the 64-pixel rendering of the icon the desktop shows,
# pixel for pixel.
source "$(dirname "$0")/lib.bash"
game=$1
png=$(cd "$(dirname "$0")/../.." && pwd)/docs/icons/velmarond-64.png
start_game "$game" --seed 5 --window
# The property as X11 has it: width, height, then one ARGB number a pixel.
actual=$(xprop -id "$WINDOW" -notype 32c _NET_WM_ICON | sed -e 's/^[^=]*= *//' | tr -d ' ' | tr ',' '\n')
# The same from the PNG, each pixel's red, green, blue and alpha bytes.
expected=$( (echo 64; echo 64
             convert "$png" -depth 8 rgba:- | od -An -v -tu1 -w4 |
               awk '{ printf "%.0f\n", $4 * 16777216 + $1 * 65536 + $2 * 256 + $3 }'))
quit_game 30
[ "$RC" = 0 ] || { echo "exit status $RC"; cat "$out/stderr"; exit 1; }
[ "$(wc -l <<<"$expected")" -eq $((2 + 64 * 64)) ] || { echo "read no 64 x 64 picture from $png"; exit 1; }
if [ "$actual" != "$expected" ]; then
  echo "the window's icon is not $png: it starts $(head -n 8 <<<"$actual" | tr '\n' ' ')"
  exit 1
fi
echo "the window's icon: the game's icon, 64 x 64"
