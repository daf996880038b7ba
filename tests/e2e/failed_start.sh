#!/usr/bin/env bash
# A game that cannot start, or an output the user may not write, leaves every
# file as it was: the recording is touched only once the game has started, and
# a write-protected file is refused by every output of both programs (it is
# never replaced, though its folder would let a new file take its place).
# Each refusal is one line, status 1; the folder is left as it was.
# Arguments: the game, the harness.
set -uo pipefail
game=$1
sim=$2
dir=$(mktemp -d) err=$(mktemp)
trap 'rm -rf "$dir" "$err"' EXIT
chmod 0777 "$dir"
printf '# velmarond recording\nseed 5\n1-20 up\n' >"$dir/keep.txt"
printf 'not yours\n' >"$dir/ro"
chmod 0444 "$dir/ro"
cp -p "$dir/keep.txt" "$dir/keep.orig"; cp -p "$dir/ro" "$dir/ro.orig"
# Root may write anything; the write-protected rows run as nobody.
as_user=()
[ "$(id -u)" = 0 ] && as_user=(setpriv --reuid=nobody --regid=nogroup --clear-groups)
bad=0
# who | the display | the command, in $dir
rows=("me     | xvfb | $game --window --record keep.txt --dump /nonexistent/d"
      "me     | none | $game --window --record keep.txt"
      "me     | none | $game --window --record keep.txt --dump keep.txt.d/x"
      "nobody | none | $game --record ro"
      "nobody | none | $game --record keep.txt.new --dump ro"
      "nobody | none | $sim --seed 1 --frames 2 --dump ro"
      "nobody | none | $sim --seed 1 --frames 2 --arena-json ro"
      "nobody | none | $sim --seed 1 --frames 2 --audio ro"
      "nobody | none | $sim --seed 1 --frames 2 --render gl --screenshot 2:ro")
source "$(dirname "$0")/lib.bash"
set +e
for row in "${rows[@]}"; do
  IFS='|' read -r who display how <<<"$row"
  who=${who// /} display=${display// /}
  read -r -a command <<<"$how"
  runner=()
  [ "$who" = nobody ] && runner=("${as_user[@]}")
  if [ "$display" = xvfb ]; then start_xvfb; else unset DISPLAY; fi
  # Each row starts from the same files, whatever the one before did.
  cp -p "$dir/keep.orig" "$dir/keep.txt"; cp -p "$dir/ro.orig" "$dir/ro"
  rm -f "$dir/keep.txt.new"
  before=$(ls -lA --time-style=+ "$dir" | md5sum)
  (cd "$dir" && env -u WAYLAND_DISPLAY SDL_AUDIODRIVER=dummy "${runner[@]}" "${command[@]}") \
    >/dev/null 2>"$err"
  rc=$?
  [ "$display" = xvfb ] && stop_display
  lines=$(wc -l <"$err")
  after=$(ls -lA --time-style=+ "$dir" | md5sum)
  if [ "$rc" = 1 ] && [ "$lines" = 1 ] && cmp -s "$dir/keep.txt" "$dir/keep.orig" &&
     cmp -s "$dir/ro" "$dir/ro.orig" && [ "$before" = "$after" ]; then
    echo "ok: $who: ${command[*]##*/}: $(cat "$err")"
  else
    echo "FAILED: $who: ${command[*]}: status $rc, $lines lines:"; cat "$err"
    ls -la "$dir"; cat "$dir/keep.txt"
    bad=1
  fi
  rm -f "$err"
done
exit $bad
