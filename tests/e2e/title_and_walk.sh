#!/usr/bin/env bash
# The real game under Xvfb: the title's white lines show on the title frames,
# and walking for a second with keys sent by xdotool changes the
# lower half of the picture (the ground), which standing still does not.
source "$(dirname "$0")/lib.bash"
start_game "$1"
xdotool windowfocus --sync "$WINDOW" 2>/dev/null || true

# Frames 51 to 199 carry the title: from about 1.2 s in, later on a busy
# machine. White, or nearly so where the picture is scaled to the screen; the
# pale blue walls and the grey terrain stay below this.
white=0
for _ in $(seq 1 40); do
  import -window root "$out/title.png"
  white=$(convert "$out/title.png" -separate -evaluate-sequence min -threshold 86% \
          -format '%[fx:int(mean*w*h)]' info:)
  [ "$white" -gt 150 ] && break
  sleep 0.3
done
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
# The arena is new each run: a wall may stand right in front of the start, so
# if walking forward is blocked the other directions are tried in turn.
walked=0
for key in Up Down Left Right; do
  xdotool keydown "$key"; sleep 1; xdotool keyup "$key"
  lower "$out/c.png"
  walked=$(changed "$out/b.png" "$out/c.png")
  echo "walking with $key for a second"
  [ "$walked" -gt $(( still + 5000 )) ] && break
  cp "$out/c.png" "$out/b.png"
done
echo "ground pixels changed standing still: $still, walking: $walked"
[ "$walked" -gt $(( still + 5000 )) ] || { echo "walking did not change the picture"; cat "$out/stderr"; exit 1; }

hold_escape
wait_exit "$PID" 10
echo "exit status: $RC"
[ "$RC" = 0 ]
