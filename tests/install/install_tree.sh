#!/usr/bin/env bash
# `cmake --install` of the build tree to a private prefix: every file the game
# ships is there and as it should be, and the installed harness plays.
#   install_tree.sh BUILD_DIR SOURCE_DIR
source "$(dirname "$0")/lib.bash"
build=$1 src=$2
need_tools cmake desktop-file-validate man file cmp awk

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
cmake --install "$build" --prefix "$tmp/usr" >"$tmp/install.log" || { cat "$tmp/install.log"; exit 1; }
check_tree "$tmp/usr" "$src"

# Nothing else is installed: no test, benchmark or tool of the build.
(cd "$tmp/usr" && find . -type f | sort) >"$tmp/found"
extra=$(grep -v -E '^\./(bin/velmarond(-sim)?|share/applications/velmarond\.desktop|share/icons/hicolor/[0-9]+x[0-9]+/apps/velmarond\.png|share/man/man6/velmarond(-sim)?\.6|share/doc/velmarond/(README\.md|LICENSE|copyright))$' "$tmp/found" || true)
[ -z "$extra" ] || fail "installed besides the game's files: $extra"

# The installed harness runs three frames of a game and dumps each.
(cd "$tmp" && SDL_AUDIODRIVER=dummy usr/bin/velmarond-sim --seed 5 --frames 3 --dump frames.jsonl) ||
  fail "the installed velmarond-sim --frames 3 failed"
[ "$(wc -l <"$tmp/frames.jsonl" 2>/dev/null || echo 0)" -eq 3 ] || fail "the installed harness did not dump 3 frames"

[ "$failed" -eq 0 ] && echo "install tree: every file in place"
exit "$failed"
