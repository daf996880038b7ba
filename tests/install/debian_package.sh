#!/usr/bin/env bash
# `cpack -G DEB` builds the package; its control fields name what the game
# needs at run time; unpacked, it holds the same tree as an install under /usr
# and nothing outside it, and the unpacked binaries run.
#   debian_package.sh BUILD_DIR SOURCE_DIR
source "$(dirname "$0")/lib.bash"
build=$1 src=$2
need_tools cpack dpkg-deb dpkg-shlibdeps desktop-file-validate man file cmp awk timeout

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
# -B keeps the package and CPack's staging tree in the private folder.
cpack -G DEB --config "$build/CPackConfig.cmake" -B "$tmp/out" >"$tmp/cpack.log" 2>&1 ||
  { cat "$tmp/cpack.log"; exit 1; }
debs=("$tmp"/out/*.deb)
[ "${#debs[@]}" -eq 1 ] && [ -f "${debs[0]}" ] || { echo "FAIL: cpack made ${debs[*]}" >&2; exit 1; }
deb=${debs[0]}
dpkg-deb -I "$deb"

# The fields, and the run-time dependencies: SDL2, the GL and EGL libraries
# (opened by SDL at run time), libpng, libinih, the FFmpeg libraries the
# harness writes its videos with, and the C++ run time.
[ "$(dpkg-deb -f "$deb" Package)" = velmarond ] || fail "the package is not named velmarond"
[ "$(dpkg-deb -f "$deb" Section)" = games ] || fail "the package is not in section games"
depends=$(dpkg-deb -f "$deb" Depends)
names=$(tr ',|' '\n\n' <<<"$depends" | awk '{ print $1 }')
for lib in libsdl2-2.0-0 libgl1 libegl1 libopengl0 libpng16-16 libinih1 libavformat59 libavcodec59 \
  libavutil57 libswresample4 libswscale6 libstdc++6 libc6; do
  grep -qxF "$lib" <<<"$names" || fail "Depends does not name $lib: $depends"
done
! grep -qE 'libasan|libubsan' <<<"$depends" || fail "Depends names a sanitizer's run time: $depends"

# Everything under /usr, so that the package and an install agree.
outside=$(dpkg-deb -c "$deb" | awk '{ print $NF }' | grep -v -E '^\./(usr/.*)?$' || true)
[ -z "$outside" ] || fail "the package holds files outside /usr: $outside"
dpkg-deb -x "$deb" "$tmp/root"
check_tree "$tmp/root/usr" "$src"

# The unpacked harness plays five frames; the unpacked game answers --help
# with its usage without opening a window (no display, and a time limit in
# case it tries).
(cd "$tmp" && SDL_AUDIODRIVER=dummy root/usr/bin/velmarond-sim --frames 5) ||
  fail "the unpacked velmarond-sim --frames 5 failed"
status=0
help=$(cd "$tmp" && env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER SDL_AUDIODRIVER=dummy \
         timeout 10 root/usr/bin/velmarond --help 2>"$tmp/help.err") || status=$?
[ "$status" -eq 0 ] || fail "the unpacked velmarond --help exited $status: $(cat "$tmp/help.err")"
grep -qiE '^usage: *velmarond( |$)' <<<"$help" || fail "velmarond --help printed no usage line: $help"

[ "$failed" -eq 0 ] && echo "debian package: built, unpacked and run"
exit "$failed"
