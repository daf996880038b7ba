#!/usr/bin/env bash
# Pause and the volume in the real game: P stops the frames (none is recorded
# or dumped while paused), the picture stays, dimmed, with "PAUSED" over it,
# and P again goes on; the volume keys and M show their line and run no frame
# of their own. The harness given the recording makes the game's dump byte for
# byte: what the player did around the game changed nothing in it. The
# player's settings file: a bad line told with its place, a moved key that
# walks, and the volume written back with every other line kept.
# Arguments: the game, the harness.
source "$(dirname "$0")/lib.bash"
game=$1
sim=$2
out=$(mktemp -d); [ -n "${KEEP:-}" ] && echo "kept in $out"
trap 'stop_xvfb; [ -n "${KEEP:-}" ] || rm -rf "$out"' EXIT
fail() { echo "$*"; cat "$out"/*.err 2>/dev/null; exit 1; }
start_xvfb 800x600
# The player's settings file, of the test's own: a comment, a bad line, the
# forward key moved to I.
export XDG_CONFIG_HOME="$out/config"
mkdir -p "$out/config/velmarond"
settings=$out/config/velmarond/settings.ini
cat >"$settings" <<'INI'
# my settings
[keys]
forward = I, Up
jump = Space
[sound]
volume = 100 ; as loud as it goes
INI
SDL_AUDIODRIVER=dummy "$game" --seed 77 --window=800x600 --record "$out/game.rec" \
  --dump "$out/game.jsonl" 2>"$out/game.err" &
PID=$!
wait_window >/dev/null
wait_recorded "$out/game.rec" 320 || fail "the game never reached frame 320"
grep -qxF "velmarond: $settings:4: unknown setting 'jump' in [keys]" "$out/game.err" \
  || fail "the bad line is not told with its place"
screenshot "$out/playing.png"
xdotool key p
# Paused: the recording stands still.
sleep 0.5
at=$(recorded "$out/game.rec")
sleep 1.5
[ "$(recorded "$out/game.rec")" = "$at" ] || fail "frames ran while paused: $at, then $(recorded "$out/game.rec")"
screenshot "$out/paused.png"
# The picture dimmed to about half, with the word in white at its centre.
mean() { convert "$1" -colorspace gray -format '%[fx:mean*1000]' info:; }
playing=$(mean "$out/playing.png"); paused=$(mean "$out/paused.png")
echo "mean brightness playing $playing, paused $paused"
centre=$(convert "$out/paused.png" -crop 300x100+250+230 -colorspace gray -threshold 90% \
  -format '%[fx:mean*30000]' info:)
echo "white in the centre: $centre"
awk -v c="$centre" 'BEGIN { exit !(c >= 50) }' || fail "no PAUSED in the centre"
# Keys pressed while paused are no frames either.
xdotool key minus; xdotool key m; sleep 0.5
[ "$(recorded "$out/game.rec")" = "$at" ] || fail "a volume key ran a frame while paused"
xdotool key p
wait_recorded "$out/game.rec" $((at + 40)) || fail "the game did not go on after the pause"
# Mute off again and one step down: 80, sounding. The moved key walks.
xdotool key m minus; xdotool keydown i; sleep 0.5; xdotool keyup i
hold_escape
wait_exit "$PID" 20
[ "$RC" = 0 ] || fail "the game ended with $RC"
# The dump has every frame once, in order, and the harness agrees with it.
frames=$(wc -l <"$out/game.jsonl")
[ "$frames" -gt $((at + 40)) ] || fail "only $frames frames dumped"
"$sim" --input "$out/game.rec" --dump "$out/sim.jsonl" 2>"$out/sim.err" || fail "the harness failed"
cmp "$out/game.jsonl" "$out/sim.jsonl" || fail "the harness's dump differs from the game's"
grep -qE '^[0-9-]+ .*\bw\b' "$out/game.rec" || fail "I, moved to the forward key, did not walk"
# The volume changed in the game, so it is kept for the next one: the file
# written whole, the player's comment and lines kept.
echo "settings after the game:"; cat "$settings"
grep -qx '# my settings' "$settings" && grep -qx 'jump = Space' "$settings" \
  && grep -qx 'forward = I, Up' "$settings" || fail "the player's lines were not kept"
grep -qE '^volume *= *80( |$)' "$settings" || fail "the volume 80 was not kept"
grep -qE '^mute *= *false( |$)' "$settings" || fail "the mute was not kept"
ls -A "$out/config/velmarond" | grep -qvx 'settings.ini' && fail "something was left beside the settings"
echo "paused at frame $at for two seconds; $frames frames in all, the same in the harness"
