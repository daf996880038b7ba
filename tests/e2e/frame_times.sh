#!/usr/bin/env bash
# The game's --times: a short replay under Xvfb, with the screen's refresh
# waited for and without, writes one whole line a frame after its header,
# and no frame starts less than 23 ms after the last (24 ticks of a
# millisecond clock); --times naming what cannot be written is refused
# before the window opens, and a game that cannot start leaves no file.
# How steady the frames are is bench/frame_intervals.sh's to measure.
# Arguments: the game.
source "$(dirname "$0")/lib.bash"
game=$1
setup_out
fail() { echo "FAIL: $*"; exit 1; }
start_xvfb
frames=120
printf 'seed 5\n1-%d nofocus\n' "$frames" >"$out/short.rec"

for vsync in "" --no-vsync; do
  SDL_AUDIODRIVER=dummy "$game" --replay "$out/short.rec" --times "$out/times" $vsync 2>"$out/stderr" ||
    fail "the game ended with $? ${vsync:-(vsync)}"
  awk -v frames="$frames" '
    NR == 1 { if ($0 != "frame logic_us render_us interval_us") bad = "header: " $0; next }
    {
      if (NF != 4 || $1 != NR - 1) { bad = "line " NR ": " $0; exit }
      for (i = 2; i <= 3; i++) if ($i !~ /^[0-9]+\.[0-9]$/) { bad = "line " NR ": " $0; exit }
      if (NR == 2) { if ($4 != "-") bad = "the first frame has an interval: " $0; next }
      if ($4 !~ /^[0-9]+\.[0-9]$/) { bad = "line " NR ": " $0; exit }
      if ($4 < 23000) { bad = "frame " $1 " started " $4 " us after the last"; exit }
    }
    END {
      if (bad == "" && NR - 1 != frames) bad = (NR - 1) " frames, not " frames
      if (bad != "") { print bad; exit 1 }
    }' "$out/times" || fail "the times ${vsync:-(vsync)}"
  echo "${vsync:-vsync}: $frames frames timed, the shortest interval" \
    "$(awk 'NR > 2 { print $4 }' "$out/times" | sort -g | head -n 1) us"
done

# Refused before any window, with nothing left behind: no display is given,
# so a window would fail with "no display" instead.
: >"$out/plain"
for target in "$out/missing/times" "$out/plain/times" "$out"; do
  rc=0
  env -u DISPLAY -u WAYLAND_DISPLAY SDL_AUDIODRIVER=dummy "$game" --times "$target" 2>"$out/stderr" || rc=$?
  [ "$rc" = 1 ] && grep -q "^velmarond: cannot write $target" "$out/stderr" ||
    fail "--times $target: status $rc, $(cat "$out/stderr")"
done
[ ! -e "$out/missing" ] && [ ! -s "$out/plain" ] || fail "a refused --times left something"
# A game that cannot start leaves no file, and a file that was there as it was.
echo "old" >"$out/old"
for target in "$out/new" "$out/old"; do
  rc=0
  env -u DISPLAY -u WAYLAND_DISPLAY SDL_AUDIODRIVER=dummy "$game" --times "$target" 2>"$out/stderr" || rc=$?
  [ "$rc" = 1 ] && grep -q "no display" "$out/stderr" || fail "no display: status $rc"
done
[ ! -e "$out/new" ] && [ "$(cat "$out/old")" = old ] || fail "a game that did not start touched its times"
[ -z "$(ls -A "$out" | grep -v -e '^old$' -e '^plain$' -e '^times$' -e '^stderr$' -e '^short.rec$' -e '^xvfb.log$')" ] ||
  fail "left behind: $(ls -A "$out")"
# The options' refusals, status 2.
for args in "--times a --times b" "--times=" "--times x --dump ./x" "--no-vsync=yes" "--no-vsync --no-vsync"; do
  rc=0
  # shellcheck disable=SC2086 # the words of a case
  env -u DISPLAY -u WAYLAND_DISPLAY "$game" $args 2>"$out/stderr" || rc=$?
  [ "$rc" = 2 ] && [ "$(wc -l <"$out/stderr")" = 1 ] || fail "$args: status $rc, $(cat "$out/stderr")"
done
echo ok
