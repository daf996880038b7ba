#!/usr/bin/env bash
# The game's command line: --help and --version answer and exit 0, and every
# bad option or value is one line and status 2 before any window opens (no
# display is given, so a window would fail with status 1 instead).
set -uo pipefail
game=$1
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
run() { env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER "$game" "$@" >"$out/out" 2>"$out/err"; }
failed=0
check() {  # status, what standard error must hold, arguments...
  local want=$1 says=$2; shift 2
  run "$@"; local rc=$?
  if [ "$rc" != "$want" ] || ! grep -qF -- "$says" "$out/err" || [ "$(wc -l <"$out/err")" -ne 1 ]; then
    echo "FAIL: velmarond $* -> status $rc, stderr:"; cat "$out/err"; failed=1
  fi
}
run --help
[ $? = 0 ] && grep -q '^usage: velmarond' "$out/out" && grep -q 'Escape' "$out/out" || { echo "FAIL: --help"; failed=1; }
run --version
[ $? = 0 ] && grep -qE '^velmarond [0-9]+\.[0-9]+\.[0-9]+$' "$out/out" || { echo "FAIL: --version"; failed=1; }
printf 'seed 5\n1-3 up\n' >"$out/ok.rec"
printf '1-3 up\n' >"$out/noseed.rec"
printf 'seed 5\n1 fly\n' >"$out/bad.rec"
check 2 "unknown option --fly" --fly
check 2 "bad --seed 'x'" --seed x
check 2 "bad --seed '-3'" --seed=-3
check 2 "--seed needs a value" --seed
check 2 "bad --window size '800'" --window=800
check 2 "bad --window size '10x10'" --window=10x10
check 2 "--record needs a file name" --record ''
check 2 "--help takes no value" --help=yes
check 2 "unexpected argument extra" extra
check 2 "not a recording: no seed line" --replay "$out/noseed.rec"
check 2 "input:2: unknown token 'fly'" --replay "$out/bad.rec"
check 2 "cannot read $out/none.rec" --replay "$out/none.rec"
check 2 "disagrees with the recording's seed 5" --replay "$out/ok.rec" --seed 6
check 2 "--record and --replay name the same file" --replay "$out/ok.rec" --record "$out/ok.rec"
# Good options reach the window, which fails without a display: status 1.
check 1 "no display" --seed 5 --window=1024x768
check 1 "no display" --replay "$out/ok.rec" -- 
exit $failed
