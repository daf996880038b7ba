#!/usr/bin/env bash
# The real game under Xvfb: the title's white lines show on the title frames,
# and walking forward for a second with keys sent by xdotool changes the
# lower half of the picture (the ground), which standing still does not.
source "$(dirname "$0")/lib.bash"
game=$1
out=$(mktemp -d)
trap 'stop_xvfb; rm -rf "$out"' EXIT
start_xvfb
SDL_AUDIODRIVER=dummy "$game" 2>"$out/stderr" &
pid=$!
id=$(wait_window)
xdotool windowfocus --sync "$id" 2>/dev/null || true

# Frames 51 to 199 carry the title: about 1.2 to 4.8 seconds in.
sleep 2.5
import -window root "$out/title.png"
# White, or nearly so where the picture is scaled to the screen; the pale blue
# walls and grey terrain stay below this.
white=$(convert "$out/title.png" -fx 'min(r,min(g,b))>0.86' -format '%[fx:int(mean*w*h)]' info:)
echo "white pixels on a title frame: $white"
[ "$white" -gt 150 ] || { echo "no title on screen"; exit 1; }

# After the descent (frame 300, about 7.2 s at full speed, later on a slow
# machine) the ground stands still while nothing is held: wait for that.
lower() { import -window root -gravity south -crop 100%x50%+0+0 +repage "$1"; }
changed() {
  local n
  n=$(compare -metric AE -fuzz 2% "$1" "$2" null: 2>&1 || true)
  echo "${n%%[. ]*}"
}
sleep 5
still=""
for _ in $(seq 1 60); do
  lower "$out/a.png"; sleep 1; lower "$out/b.png"
  still=$(changed "$out/a.png" "$out/b.png")
  [ "$still" -lt 2000 ] && break
done
xdotool keydown Up; sleep 1; xdotool keyup Up
lower "$out/c.png"
walked=$(changed "$out/b.png" "$out/c.png")
echo "ground pixels changed standing still: $still, walking: $walked"
[ "$walked" -gt $(( still + 5000 )) ] || { echo "walking did not change the picture"; cat "$out/stderr"; exit 1; }

hold_escape
wait_exit "$pid" 10
echo "exit status: $RC"
[ "$RC" = 0 ]
