#!/usr/bin/env bash
# The layer check on a copy of the tree: the copy as it is passes, and each
# include planted below makes it fail, naming the file, the line and the rule.
#   planted_includes.sh SOURCE_DIR
set -euo pipefail
src=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
copy=$work/tree
mkdir -p "$copy/cmake"
cp "$src/cmake/CheckLayers.cmake" "$copy/cmake/"
for folder in core platform data sound render entities arena flow player record app tools bench tests; do
  (cd "$src" && tar --exclude=node_modules -cf - "$folder") | (cd "$copy" && tar -xf -)
done

check() {
  cmake -DSOURCE_DIR="$copy" -DSTAMP="$work/stamp" -P "$copy/cmake/CheckLayers.cmake" >"$work/out" 2>&1
}

failures=0
if ! check; then
  echo "FAIL: the unchanged copy is refused:"; cat "$work/out"; failures=1
fi

# file | line planted at its end | the breach told (N for its line's number)
cases=(
  'core/vec3.h|#include "flow/world.h"|core/vec3.h:N: #include "flow/world.h": core/ may not include flow/'
  'render/camera.h|#include "../flow/world.h"|render/camera.h:N: #include "../flow/world.h": render/ may not include flow/'
  'entities/pellet.cpp|#include <SDL.h>|entities/pellet.cpp:N: #include <SDL.h>: only platform/sdl, tests may include it'
  'flow/run_frame.cpp|  #  include   "platform/sdl/sdl.h"|flow/run_frame.cpp:N: #include "platform/sdl/sdl.h": flow/ may not include platform/sdl/'
  'app/app.cpp|#include "platform/web/web_system.h"|app/app.cpp:N: #include "platform/web/web_system.h": app/ may not include platform/web/'
  'app/main.cpp|#include "platform/web/web_system.h"|app/main.cpp:N: #include "platform/web/web_system.h": app/main.cpp may not include platform/web/'
  'platform/gl/gl_executor.h|#include "platform/sdl/sdl.h"|platform/gl/gl_executor.h:N: #include "platform/sdl/sdl.h": platform/gl/ may not include platform/sdl/'
  'platform/gl/gl_present.cpp|#include <SDL.h>|platform/gl/gl_present.cpp:N: #include <SDL.h>: only platform/sdl, tests may include it'
  'platform/draw/graphics.h|#include <GL/gl.h>|platform/draw/graphics.h:N: #include <GL/gl.h>: only platform/gl, platform/web may include it'
  'sound/sound_effect.h|#include <png.h>|sound/sound_effect.h:N: #include <png.h>: only platform/files may include it'
  'flow/world.h|#include <ini.h>|flow/world.h:N: #include <ini.h>: only app may include it'
  'platform/sdl/sdl_audio.cpp|#include <libavcodec/avcodec.h>|platform/sdl/sdl_audio.cpp:N: #include <libavcodec/avcodec.h>: only tools, tests may include it'
  'record/dump.h|#include "tests/support/fresh_world.h"|record/dump.h:N: #include "tests/support/fresh_world.h": record/ may not include tests/'
  'tools/sim/sim.h|#include "bench/frame_diff.cpp"|tools/sim/sim.h:N: #include "bench/frame_diff.cpp": tools/ may not include bench/'
  'arena/arena.h|#include "arena_typo.h"|arena/arena.h:N: #include "arena_typo.h": no file of the tree'
  'platform/extra/new.h|#include "core/vec3.h"|platform/extra/new.h: its folder is in no row'
)
for row in "${cases[@]}"; do
  IFS='|' read -r file line expected <<<"$row"
  target=$copy/$file
  existed=0
  [ -e "$target" ] && { existed=1; cp "$target" "$work/saved"; }
  mkdir -p "$(dirname "$target")"
  printf '%s\n' "$line" >>"$target"
  if check; then
    echo "FAIL: $file with '$line' passes the check"; failures=1
  elif ! sed -E 's/^( *[^ :]+):[0-9]+:/\1:N:/' "$work/out" | grep -qF -- "$expected"; then
    echo "FAIL: $file with '$line' is refused, but not with '$expected':"; cat "$work/out"; failures=1
  fi
  if [ "$existed" = 1 ]; then cp "$work/saved" "$target"; else rm -f "$target"; fi
done
check || { echo "FAIL: the copy is not whole again after the cases:"; cat "$work/out"; failures=1; }
exit "$failures"
