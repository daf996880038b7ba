#!/usr/bin/env bash
# `cmake --install` of the build tree to a private prefix: every file the game
# ships is there and as it should be, and the installed harness plays. Then
# each component alone: the game's install holds nothing of the harness.
#   install_tree.sh BUILD_DIR SOURCE_DIR VERSION
source "$(dirname "$0")/lib.bash"
build=$1 src=$2 version=$3
need_tools cmake desktop-file-validate appstreamcli man file cmp awk gzip

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
cmake --install "$build" --prefix "$tmp/usr" >"$tmp/install.log" || { cat "$tmp/install.log"; exit 1; }
check_tree "$tmp/usr" "$src" "$version"

# Nothing else is installed: no test, benchmark or tool of the build.
(cd "$tmp/usr" && find . -type f | sed 's|^\./||' | sort) >"$tmp/found"
printf '%s\n' "${GAME_FILES[@]}" "${TOOLS_FILES[@]}" | sort >"$tmp/expected"
extra=$(comm -23 "$tmp/found" "$tmp/expected" | grep -v -E '^share/doc/velmarond/docs/[a-z_]+\.png$' || true)
[ -z "$extra" ] || fail "installed besides the game's files: $extra"

# Each component installs its own files and only them.
for component in game tools; do
  cmake --install "$build" --prefix "$tmp/$component/usr" --component "$component" >"$tmp/install.log" ||
    { cat "$tmp/install.log"; exit 1; }
  (cd "$tmp/$component/usr" && find . -type f | sed 's|^\./||' | grep -v '^share/doc/velmarond/docs/' | sort) \
    >"$tmp/$component.found"
  if [ "$component" = game ]; then files=("${GAME_FILES[@]}"); else files=("${TOOLS_FILES[@]}"); fi
  printf '%s\n' "${files[@]}" | sort | cmp -s - "$tmp/$component.found" ||
    fail "component $component installs $(tr '\n' ' ' <"$tmp/$component.found")"
done

# The installed harness runs three frames of a game and dumps each.
(cd "$tmp" && SDL_AUDIODRIVER=dummy usr/games/velmarond-sim --seed 5 --frames 3 --dump frames.jsonl) ||
  fail "the installed velmarond-sim --frames 3 failed"
[ "$(wc -l <"$tmp/frames.jsonl" 2>/dev/null || echo 0)" -eq 3 ] || fail "the installed harness did not dump 3 frames"

[ "$failed" -eq 0 ] && echo "install tree: every file in place"
exit "$failed"
