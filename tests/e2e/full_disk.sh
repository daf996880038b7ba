#!/usr/bin/env bash
# A disk that fills up while the game records: the failure is told in one
# line as it happens, the game plays on, its status at the end is 1, and the
# recording on the disk is the game's first frames, cut back to its last whole
# line: the harness replays it to the game's own dump of those frames.
# The disk is a small tmpfs with one page left; where no tmpfs can be mounted
# (not root, or not allowed), the test says so and is skipped.
# Arguments: the game, the harness.
source "$(dirname "$0")/lib.bash"
game=$1
sim=$2
setup_out
disk="$out/disk"
mkdir "$disk"
if ! mount -t tmpfs -o size=64k tmpfs "$disk" 2>/dev/null; then
  echo "skipped: a tmpfs cannot be mounted here"
  exit 77
fi
trap 'report_failure $?; stop_display; umount "$disk"; rm -rf "$out"' EXIT
dd if=/dev/zero of="$disk/fill" bs=4096 count=15 status=none
fail() { echo "$*"; cat "$out/stderr"; exit 1; }
start_game "$game" --seed 21 --record "$disk/rec" --dump "$out/dump"
for _ in $(seq 1 200); do grep -q 'arena seed' "$out/stderr" && break; sleep 0.05; done
# A new mouse step every frame or so is a new line every frame or so: the
# recording outgrows its page within seconds.
for i in $(seq 1 600); do
  grep -q 'cannot write the recording' "$out/stderr" && break
  xdotool mousemove_relative -- $((i % 7 + 1)) $((i % 5 - 2)); sleep 0.02
done
grep -q 'cannot write the recording' "$out/stderr" || fail "the full disk was never told"
kill -0 "$PID" || fail "the game did not play on"
quit_game
echo "exit status: $RC"; cat "$out/stderr"
[ "$RC" = 1 ] || fail "want status 1"
[ "$(grep -c 'cannot write the recording' "$out/stderr")" = 1 ] || fail "want the failure told once"
foreign=$(foreign_lines "$out/stderr")
[ -z "$foreign" ] || fail "lines that are not the game's own: $foreign"
tail -c 1 "$disk/rec" | od -c | grep -q '\\n' || fail "the recording does not end with a whole line"
"$sim" --input "$disk/rec" --dump "$out/sim.jsonl" 2>"$out/sim.err" || { cat "$out/sim.err"; fail "the recording does not replay"; }
lines=$(wc -l <"$out/sim.jsonl")
echo "the recording holds $lines of the game's $(wc -l <"$out/dump") frames"
[ "$lines" -gt 100 ] && [ "$lines" -lt "$(wc -l <"$out/dump")" ] || fail "not a prefix of the game"
head -n "$lines" "$out/dump" | cmp - "$out/sim.jsonl" || fail "the recording replays another game"
echo ok
