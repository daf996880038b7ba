#!/usr/bin/env bash
# Without a display the game can use, it says so in one line of its own and
# exits 1, naming the display it could not open: it never falls back to a
# window nobody can see, and no library's own complaints come before.
set -uo pipefail
game=$1
err=$(mktemp)
trap 'rm -f "$err"' EXIT
export XDG_CONFIG_HOME="$err.no-settings"  # never the settings of whoever runs the test
bad=0
# The environment of each run (what `env` takes), and what its one line holds.
rows=("-u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER        | neither DISPLAY nor WAYLAND_DISPLAY"
      "-u DISPLAY -u WAYLAND_DISPLAY SDL_VIDEODRIVER=offscreen | video driver is \"offscreen\""
      "-u WAYLAND_DISPLAY -u SDL_VIDEODRIVER DISPLAY=:199      | the X display \":199\" cannot be opened"
      "-u WAYLAND_DISPLAY -u SDL_VIDEODRIVER DISPLAY=nowhere   | the X display \"nowhere\" cannot be opened"
      "-u DISPLAY -u SDL_VIDEODRIVER -u XDG_RUNTIME_DIR WAYLAND_DISPLAY=wayland-9 | the Wayland display \"wayland-9\" cannot be opened"
      "-u DISPLAY -u SDL_VIDEODRIVER XDG_RUNTIME_DIR=/nonexistent WAYLAND_DISPLAY=wayland-9 | the Wayland display \"wayland-9\" cannot be opened")
for row in "${rows[@]}"; do
  IFS='|' read -r how want <<<"$row"
  read -r -a envargs <<<"$how"
  want=$(sed 's/^ *//; s/ *$//' <<<"$want")
  env "${envargs[@]}" SDL_AUDIODRIVER=dummy "$game" 2>"$err" >/dev/null
  rc=$?
  lines=$(wc -l <"$err")
  if [ "$rc" = 1 ] && [ "$lines" = 1 ] && grep -q "^velmarond: no display: .*$want" "$err"; then
    echo "ok: ${envargs[*]}"
  else
    echo "FAILED: ${envargs[*]}: exit status $rc, $lines lines, want one holding '$want':"
    cat "$err"
    bad=1
  fi
done
exit $bad
