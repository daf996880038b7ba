#!/usr/bin/env bash
# `cpack -G DEB` builds the two packages, velmarond (the game) and
# velmarond-tools (the harness); their control fields name what each needs at
# run time; lintian finds no error and no warning in them; unpacked, they hold
# the same tree as an install under /usr and nothing outside it, and the
# unpacked binaries run; dpkg installs and removes them in a root of the
# test's own, with a dependency checked as dpkg checks it.
#   debian_package.sh BUILD_DIR SOURCE_DIR VERSION
source "$(dirname "$0")/lib.bash"
build=$1 src=$2 version=$3
need_tools cpack readelf dpkg dpkg-deb dpkg-query dpkg-shlibdeps lintian appstreamcli desktop-file-validate man file \
  cmp awk gzip timeout

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
# -B keeps the packages and CPack's staging tree in the private folder.
cpack -G DEB --config "$build/CPackConfig.cmake" -B "$tmp/out" >"$tmp/cpack.log" 2>&1 ||
  { cat "$tmp/cpack.log"; exit 1; }
arch=$(dpkg --print-architecture)
game=$tmp/out/velmarond_${version}-1_$arch.deb
tools=$tmp/out/velmarond-tools_${version}-1_$arch.deb
debs=("$tmp"/out/*.deb)
[ "${#debs[@]}" -eq 2 ] && [ -f "$game" ] && [ -f "$tools" ] ||
  { echo "FAIL: cpack made ${debs[*]}" >&2; exit 1; }
dpkg-deb -I "$game"
dpkg-deb -I "$tools"

# The fields.
for deb in "$game" "$tools"; do
  name=$(dpkg-deb -f "$deb" Package)
  [ "$(dpkg-deb -f "$deb" Version)" = "$version-1" ] || fail "the version of $name is not $version-1"
  [ "$(dpkg-deb -f "$deb" Section)" = games ] || fail "$name is not in section games"
  [ "$(dpkg-deb -f "$deb" Source)" = velmarond ] || fail "$name is not built from the source velmarond"
  grep -qE '^[^<>]+ <[^@<>]+@[^@<>]+>$' <<<"$(dpkg-deb -f "$deb" Maintainer)" ||
    fail "the maintainer of $name has no address: $(dpkg-deb -f "$deb" Maintainer)"
done
[ "$(dpkg-deb -f "$game" Package)" = velmarond ] || fail "the game's package is not named velmarond"
[ "$(dpkg-deb -f "$tools" Package)" = velmarond-tools ] || fail "the harness's package is not named velmarond-tools"

# The run-time dependencies: the game needs SDL2, the GL library (opened by
# SDL at run time), libinih and the C++ run time; the harness besides needs
# the EGL library, libpng, the FFmpeg libraries it writes its videos with, and
# the game's package of its own version. The player's package pulls none of
# the harness's libraries.
depends_names() { tr ',|' '\n\n' <<<"$(dpkg-deb -f "$1" Depends)" | awk '{ print $1 }'; }
for lib in libsdl2-2.0-0 libgl1 libopengl0 libinih1 libstdc++6 libc6; do
  grep -qxF "$lib" <<<"$(depends_names "$game")" || fail "velmarond's Depends does not name $lib"
done
for lib in libavformat59 libavcodec59 libavutil57 libswresample4 libswscale6 libpng16-16 libegl1; do
  ! grep -qxF "$lib" <<<"$(depends_names "$game")" || fail "velmarond's Depends names the harness's $lib"
done
for lib in velmarond libsdl2-2.0-0 libegl1 libopengl0 libpng16-16 libavformat59 libavcodec59 libavutil57 \
  libswresample4 libswscale6 libstdc++6 libc6; do
  grep -qxF "$lib" <<<"$(depends_names "$tools")" || fail "velmarond-tools' Depends does not name $lib"
done
tr ',' '\n' <<<"$(dpkg-deb -f "$tools" Depends)" | grep -qxE " *velmarond \(= $version-1\)" ||
  fail "velmarond-tools does not depend on velmarond (= $version-1): $(dpkg-deb -f "$tools" Depends)"
! grep -qE 'libasan|libubsan' <<<"$(dpkg-deb -f "$game" Depends) $(dpkg-deb -f "$tools" Depends)" ||
  fail "a Depends names a sanitizer's run time"

# lintian, as pedantic as it gets: no error and no warning (it prints every
# tag it finds, the information ones too).
lintian --info --pedantic "$game" "$tools" >"$tmp/lintian.log" 2>&1 || fail "lintian failed: $(cat "$tmp/lintian.log")"
cat "$tmp/lintian.log"
! grep -qE '^[EW]: ' "$tmp/lintian.log" || fail "lintian finds errors or warnings"

# Everything under /usr, so that the packages and an install agree; each
# package holds its own files.
for deb in "$game" "$tools"; do
  outside=$(dpkg-deb -c "$deb" | awk '{ print $NF }' | grep -v -E '^\./(usr/.*)?$' || true)
  [ -z "$outside" ] || fail "$(basename "$deb") holds files outside /usr: $outside"
done
held() { dpkg-deb -c "$1" | awk '$1 !~ /^d/ { print $NF }' | sed 's|^\./usr/||' | grep -v '^share/doc/velmarond/docs/' | sort; }
printf '%s\n' "${GAME_FILES[@]}" | sort | cmp -s - <(held "$game") || fail "velmarond holds $(held "$game" | tr '\n' ' ')"
printf '%s\n' "${TOOLS_FILES[@]}" | sort | cmp -s - <(held "$tools") ||
  fail "velmarond-tools holds $(held "$tools" | tr '\n' ' ')"
dpkg-deb -x "$game" "$tmp/root"
dpkg-deb -x "$tools" "$tmp/root"
check_tree "$tmp/root/usr" "$src" "$version"
# The metainfo with the desktop entry and the icons beside it, as a software
# centre reads the installed tree.
out=$(appstreamcli validate-tree --no-net --pedantic "$tmp/root" 2>&1) || fail "appstreamcli rejects the tree: $out"
echo "$out"
! grep -qE '^[EW]:' <<<"$out" || fail "appstreamcli warns of the tree: $out"

# The binaries are stripped, of the compilers' notes too, and built hardened:
# a position-independent executable with its relocations read-only and bound
# at start.
for f in velmarond velmarond-sim; do
  bin=$tmp/root/usr/games/$f
  file -b "$bin" | grep -q ', stripped$' || fail "$f is not stripped: $(file -b "$bin")"
  sections=$(readelf -S -W "$bin")
  ! grep -qE '\] \.(comment|note) ' <<<"$sections" || fail "$f keeps a .comment or .note section"
  readelf -h "$bin" | grep -q 'Type: *DYN' || fail "$f is not position-independent"
  readelf -l -W "$bin" | grep -q GNU_RELRO || fail "$f has no read-only relocations"
  readelf -d -W "$bin" | grep -qE 'FLAGS.*\bNOW\b' || fail "$f does not bind at start"
done

# The unpacked harness plays five frames; the unpacked game answers --help
# with its usage without opening a window (no display, and a time limit in
# case it tries).
(cd "$tmp" && SDL_AUDIODRIVER=dummy root/usr/games/velmarond-sim --frames 5) ||
  fail "the unpacked velmarond-sim --frames 5 failed"
status=0
help=$(cd "$tmp" && env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER SDL_AUDIODRIVER=dummy \
         timeout 10 root/usr/games/velmarond --help 2>"$tmp/help.err") || status=$?
[ "$status" -eq 0 ] || fail "the unpacked velmarond --help exited $status: $(cat "$tmp/help.err")"
grep -qiE '^usage: *velmarond( |$)' <<<"$help" || fail "velmarond --help printed no usage line: $help"

# dpkg installs and removes both in a root of the test's own, never the
# machine's database: its own admin folder and log, as root or not. The
# libraries the packages depend on stand installed in its status file (no
# files, only the entry), so that dpkg checks the dependencies it does for a
# player: velmarond-tools without velmarond, or velmarond removed from under
# it, is refused.
droot=$tmp/dpkg-root
mkdir -p "$droot/var/lib/dpkg/info" "$droot/var/lib/dpkg/updates" "$droot/var/lib/dpkg/triggers" \
  "$droot/var/log"
touch "$droot/var/lib/dpkg/available"
for lib in $( (depends_names "$game"; depends_names "$tools") | grep -vx 'velmarond' | sort -u); do
  printf 'Package: %s\nStatus: install ok installed\nVersion: 999:1\nArchitecture: %s\nMaintainer: %s\nDescription: %s\n\n' \
    "$lib" "$arch" "a stand-in <stand-in@example.org>" "stand-in for the test" >>"$droot/var/lib/dpkg/status"
  : >"$droot/var/lib/dpkg/info/$lib.list"
done
rdpkg() {
  PATH=$PATH:/usr/sbin:/sbin dpkg --root="$droot" --log="$droot/var/log/dpkg.log" --force-not-root "$@" >>"$tmp/dpkg.log" 2>&1
}
state() { dpkg-query --admindir="$droot/var/lib/dpkg" -W -f='${db:Status-Abbrev}${Version}' "$1" 2>/dev/null || true; }
! rdpkg -i "$tools" || fail "dpkg installed velmarond-tools without velmarond"
grep -qF "velmarond-tools depends on velmarond (= $version-1)" "$tmp/dpkg.log" ||
  fail "dpkg refused velmarond-tools alone for another reason than velmarond: $(cat "$tmp/dpkg.log")"
rdpkg -r velmarond-tools || true
rdpkg -i "$game" "$tools" || fail "dpkg -i of both packages failed: $(cat "$tmp/dpkg.log")"
for pkg in velmarond velmarond-tools; do
  [ "$(state "$pkg")" = "ii $version-1" ] || fail "$pkg is not installed in the test's root: $(state "$pkg")"
done
[ -x "$droot/usr/games/velmarond" ] && [ -x "$droot/usr/games/velmarond-sim" ] ||
  fail "dpkg -i did not put the binaries in /usr/games"
: >"$tmp/dpkg.log"
! rdpkg -r velmarond || fail "dpkg removed velmarond from under velmarond-tools"
grep -qF "velmarond-tools depends on velmarond" "$tmp/dpkg.log" ||
  fail "dpkg refused to remove velmarond for another reason than velmarond-tools: $(cat "$tmp/dpkg.log")"
rdpkg -r velmarond-tools velmarond || fail "dpkg -r of both packages failed: $(cat "$tmp/dpkg.log")"
for pkg in velmarond velmarond-tools; do
  [[ "$(state "$pkg")" != ii* ]] || fail "$pkg is still installed after dpkg -r"
done
left=$(cd "$droot" && find . -path ./var -prune -o -print | grep -vx '\.' || true)
[ -z "$left" ] || fail "dpkg -r left in the root: $left"
cat "$tmp/dpkg.log"

[ "$failed" -eq 0 ] && echo "debian packages: built, checked by lintian, unpacked, run, installed and removed"
exit "$failed"
