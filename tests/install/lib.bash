# Shared by the install and package tests: checks that a tree laid out under a
# prefix (an install, or the package unpacked) holds every file the game ships,
# each as it should be. Every check that fails says so and sets $failed.
set -euo pipefail

failed=0
fail() {
  echo "FAIL: $*" >&2
  failed=1
}

# The tools the checks use, named when missing (scripts/deps installs them).
need_tools() {
  local t
  for t in "$@"; do
    command -v "$t" >/dev/null || { echo "missing $t: run scripts/deps" >&2; exit 1; }
  done
}

# Every size the icon is rendered at (scripts/icons), each installed as its own
# PNG beside the scalable SVG.
ICON_SIZES=(16 24 32 48 64 128 256 512)

# The files of each package, relative to the prefix, as `cmake --install` and
# the package lay them out.
GAME_FILES=(games/velmarond share/applications/velmarond.desktop
            share/metainfo/org.example.velmarond.metainfo.xml
            share/icons/hicolor/scalable/apps/velmarond.svg
            share/man/man6/velmarond.6.gz
            share/doc/velmarond/README.md share/doc/velmarond/copyright
            share/doc/velmarond/changelog.Debian.gz share/lintian/overrides/velmarond)
for size in "${ICON_SIZES[@]}"; do GAME_FILES+=("share/icons/hicolor/${size}x${size}/apps/velmarond.png"); done
TOOLS_FILES=(games/velmarond-sim share/man/man6/velmarond-sim.6.gz
             share/doc/velmarond-tools/harness.md share/doc/velmarond-tools/copyright
             share/doc/velmarond-tools/changelog.Debian.gz share/lintian/overrides/velmarond-tools)

# check_copyright FILE SOURCE_DIR: Debian's machine-readable form of LICENSE.
check_copyright() {
  local f=$1 src=$2
  [ -f "$f" ] || return 0
  grep -qx 'Copyright: 2026 the Velmarond developers' "$f" || fail "$f names no copyright holder"
  grep -qx 'License: Expat' "$f" || fail "$f names no MIT (Expat) licence"
  # The text is the last paragraph, each line indented by one space and an
  # empty line written as a lone dot.
  awk '{ line[NR] = $0 } /^License: Expat$/ { at = NR } END { for (i = at + 1; i <= NR; i++) print line[i] }' "$f" |
    sed -e 's/^ //' -e 's/^\.$//' | cmp -s - "$src/LICENSE" ||
    fail "the licence text in $f differs from LICENSE"
}

# check_tree PREFIX SOURCE_DIR VERSION
check_tree() {
  local prefix=$1 src=$2 version=$3 f size page out warnings picture pictures
  for f in "${GAME_FILES[@]}" "${TOOLS_FILES[@]}"; do
    [ -f "$prefix/$f" ] || fail "$f is not installed"
  done
  for f in games/velmarond games/velmarond-sim; do
    [ -x "$prefix/$f" ] || fail "$f is not executable"
  done

  # The desktop entry is valid, starts what is installed and names the icon.
  f=$prefix/share/applications/velmarond.desktop
  if [ -f "$f" ]; then
    desktop-file-validate "$f" || fail "desktop-file-validate rejects velmarond.desktop"
    grep -qx 'Exec=velmarond' "$f" || fail "the desktop entry does not start velmarond"
    grep -qx 'Icon=velmarond' "$f" || fail "the desktop entry does not name the velmarond icon"
  fi

  # The metainfo validates without an error or a warning, launches the
  # installed desktop entry, and its latest release is this version.
  f=$prefix/share/metainfo/org.example.velmarond.metainfo.xml
  if [ -f "$f" ]; then
    out=$(appstreamcli validate --no-net --pedantic "$f" 2>&1) || fail "appstreamcli rejects the metainfo: $out"
    echo "$out"
    ! grep -qE '^[EW]:' <<<"$out" || fail "appstreamcli warns of the metainfo: $out"
    grep -q '<id>org.example.velmarond</id>' "$f" || fail "the metainfo's id is not its file's name"
    grep -q '<launchable type="desktop-id">velmarond.desktop</launchable>' "$f" ||
      fail "the metainfo does not launch velmarond.desktop"
    [ "$(grep -o '<release version="[^"]*"' "$f" | head -1)" = "<release version=\"$version\"" ] ||
      fail "the metainfo's latest release is not $version"
    # ...of the same day as the changelog's latest entry.
    out=$(date -u -d "$(sed -n 's/^ -- .*>  //p' "$src/packaging/changelog" | head -1)" +%F) ||
      fail "packaging/changelog's latest entry has no date"
    grep -q "<release version=\"$version\" date=\"$out\"" "$f" ||
      fail "the metainfo's release $version is not dated $out as the changelog's entry"
  fi

  # The scalable icon is the SVG it is drawn as, and each PNG is of its own
  # size, with an alpha channel for the rounded corners.
  f=$prefix/share/icons/hicolor/scalable/apps/velmarond.svg
  [ ! -f "$f" ] || cmp -s "$f" "$src/docs/icons/velmarond.svg" || fail "the scalable icon is not docs/icons/velmarond.svg"
  for size in "${ICON_SIZES[@]}"; do
    f=$prefix/share/icons/hicolor/${size}x${size}/apps/velmarond.png
    [ -f "$f" ] || continue
    file -b "$f" | grep -q "^PNG image data, $size x $size, 8-bit/color RGBA," ||
      fail "icon ${size}x${size} is $(file -b "$f")"
  done

  # Each man page is compressed as Debian has them (gzip, no name nor time
  # stamp in it), renders without a warning and under its own name.
  for page in velmarond velmarond-sim; do
    f=$prefix/share/man/man6/$page.6.gz
    [ -f "$f" ] || continue
    cmp -s <(gzip -dc "$f") "$src/docs/man/$page.6" || fail "$page.6.gz is not docs/man/$page.6"
    file -b "$f" | grep -qE 'was|last modified: [A-Z]' && fail "$page.6.gz keeps a name or time: $(file -b "$f")"
    warnings=$(MANWIDTH=80 MANPAGER=cat PAGER=cat man --warnings -l "$f" 2>&1 >/dev/null) ||
      fail "man -l $page.6.gz failed"
    [ -z "$warnings" ] || fail "man -l $page.6.gz warns: $warnings"
    out=$(MANWIDTH=80 MANPAGER=cat PAGER=cat man -l "$f" 2>/dev/null)
    grep -q "^NAME" <<<"$out" && grep -q "^ *$page - " <<<"$out" ||
      fail "$page.6.gz has no NAME line for $page"
  done

  # The README is the project's own, and every picture it shows is installed
  # beside it under the path it names; the harness's guide is docs/harness.md.
  f=$prefix/share/doc/velmarond/README.md
  if [ -f "$f" ]; then
    cmp -s "$src/README.md" "$f" || fail "share/doc/velmarond/README.md differs from README.md"
    pictures=$(grep -oE '!\[[^]]*\]\([^)]+\)' "$f" | sed -E 's/.*\(([^)]+)\)$/\1/' | sort -u)
    [ -n "$pictures" ] || fail "found no picture in the installed README"
    for picture in $pictures; do
      [ -f "$prefix/share/doc/velmarond/$picture" ] || fail "the installed README shows $picture, which is not installed"
      [ ! -f "$src/$picture" ] || cmp -s "$src/$picture" "$prefix/share/doc/velmarond/$picture" ||
        fail "the installed $picture differs from the source's"
    done
  fi
  f=$prefix/share/doc/velmarond-tools/harness.md
  [ ! -f "$f" ] || cmp -s "$src/docs/harness.md" "$f" || fail "velmarond-tools/harness.md differs from docs/harness.md"

  # Each package's documentation has the copyright file and the Debian
  # changelog, whose latest entry is this version (with the revision).
  for f in velmarond velmarond-tools; do
    check_copyright "$prefix/share/doc/$f/copyright" "$src"
    out=$prefix/share/doc/$f/changelog.Debian.gz
    [ -f "$out" ] || continue
    cmp -s <(gzip -dc "$out") "$src/packaging/changelog" || fail "$f's changelog.Debian.gz is not packaging/changelog"
    [[ "$(gzip -dc "$out" | head -1)" == "velmarond ($version-"* ]] ||
      fail "$f's changelog does not start with version $version: $(gzip -dc "$out" | head -1)"
  done
}
