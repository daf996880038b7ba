#!/usr/bin/env bash
# The game's command line: --help (-h) and --version answer and exit 0, and
# every bad option or value is one line and status 2 before any window opens
# (no display is given, so a window would fail with status 1 instead), every
# file it names left byte for byte as it was.
set -uo pipefail
game=$(realpath -- "$1")  # the cases run in their own folder
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
export XDG_CONFIG_HOME="$out/no-settings"  # never the settings of whoever runs the test
f=$out/f  # the files the options name
mkdir "$f" "$f/dir"
run() { (cd "$f" && env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER "$game" "$@" >"$out/out" 2>"$out/err"); }
failed=0
check() {  # status, what standard error must hold, arguments...
  local want=$1 says=$2; shift 2
  rm -rf "$out/before"; cp -a "$f" "$out/before"
  run "$@"; local rc=$?
  if [ "$rc" != "$want" ] || ! grep -qF -- "$says" "$out/err" || [ "$(wc -l <"$out/err")" -ne 1 ]; then
    echo "FAIL: velmarond $* -> status $rc, stderr:"; cat "$out/err"; failed=1
  fi
  # A refusal touches no file: none changed, none made, none removed.
  if [ "$want" = 2 ] && ! diff -r --no-dereference "$out/before" "$f" >"$out/diff"; then
    echo "FAIL: velmarond $* changed the files:"; cat "$out/diff"; failed=1
  fi
}
for h in --help -h; do
  run $h
  [ $? = 0 ] && grep -q '^usage: velmarond' "$out/out" && grep -q 'Escape' "$out/out" || { echo "FAIL: $h"; failed=1; }
done
run --version
[ $? = 0 ] && grep -qE '^velmarond [0-9]+\.[0-9]+\.[0-9]+$' "$out/out" || { echo "FAIL: --version"; failed=1; }
printf 'seed 5\n1-3 up\n' >"$f/ok.rec"
printf '1-3 up\n' >"$f/noseed.rec"
printf 'seed 5\n1 fly\n' >"$f/bad.rec"
printf 'seed 5\n1-3 up # place=1,1 in a comment is no rule\n4 up place=64,30\n' >"$f/place.rec"
printf 'seed 5\n1-3 up # place=1,1 in a comment is no rule\n' >"$f/comment.rec"
printf '{"frame":1}\n' >"$f/old.jsonl"
ln "$f/ok.rec" "$f/hard.rec"
ln -s ok.rec "$f/sym.rec"
ln -s dir "$f/dirlink"
ln -s new.rec "$f/dangling"
check 2 "unknown option --fly" --fly
check 2 "unknown option -x" -x
check 2 "bad --seed 'x'" --seed x
check 2 "bad --seed '-3'" --seed=-3
check 2 "--seed needs a value" --seed
check 2 "bad --window size '800'" --window=800
check 2 "bad --window size '10x10': WxH, 160 to 16384 by 120 to 16384" --window=10x10
check 2 "--record needs a file name" --record ''
check 2 "--help takes no value" --help=yes
check 2 "bad --mouse-speed '20': a decimal number from 0.1 to 10" --mouse-speed 20
check 2 "bad --volume 'loud': 0 to 100" --volume=loud
check 2 "--invert takes no value" --invert=1
check 2 "--settings needs a file name" --settings ''
check 2 "unexpected argument extra" extra
# The size of a window only with "=": the next word is not its value.
check 2 "unexpected argument 1024x768" --window 1024x768
check 2 "not a recording: no seed line" --replay noseed.rec
check 2 "input:2: unknown token 'fly'" --replay bad.rec
check 2 "cannot read none.rec" --replay none.rec
check 2 "disagrees with the recording's seed 5" --replay ok.rec --seed 6
# A recording holds only what a player did: place= is the harness's.
check 2 "place.rec:3: not a recording: place=" --replay place.rec
# Every option comes once.
check 2 "--seed given twice" --seed 1 --seed 2
check 2 "--seed given twice" --seed 1 --seed=1
check 2 "--window given twice" --window --window=1024x768
check 2 "--record given twice" --record a.rec --record b.rec
check 2 "--replay given twice" --replay ok.rec --replay ok.rec
check 2 "--dump given twice" --dump a.jsonl --dump b.jsonl
check 2 "--help given twice" --help -h
check 2 "--version given twice" --version --version
# Any two of the files that are one file, through any spelling or link.
check 2 "--record and --replay name the same file" --replay ok.rec --record ok.rec
check 2 "--record and --replay name the same file" --replay ok.rec --record ./ok.rec
check 2 "--record and --replay name the same file" --replay ok.rec --record "$f/dir/../ok.rec"
check 2 "--record and --replay name the same file" --replay ok.rec --record hard.rec
check 2 "--record and --replay name the same file" --replay ok.rec --record sym.rec
check 2 "--replay and --dump name the same file" --replay ok.rec --dump hard.rec
check 2 "--record and --dump name the same file" --replay ok.rec --record old.jsonl --dump ./old.jsonl
check 2 "--record and --dump name the same file" --record new.rec --dump new.rec
check 2 "--record and --dump name the same file" --record dir/new.rec --dump dirlink/new.rec
check 2 "--record and --dump name the same file" --record dangling --dump new.rec
check 2 "--replay and --settings name the same file" --replay ok.rec --settings sym.rec
# Good options reach the window, which fails without a display: status 1.
check 1 "no display" --seed 5 --window=1024x768
check 1 "no display" --replay ok.rec --
check 1 "no display" --replay comment.rec
check 1 "no display" --seed 5 --record /dev/null --dump /dev/null
check 1 "no display" --mouse-speed 0.5 --invert --volume 30 --settings new.ini
exit $failed
