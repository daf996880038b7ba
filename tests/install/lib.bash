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

# check_tree PREFIX SOURCE_DIR
check_tree() {
  local prefix=$1 src=$2 f size page out warnings
  local files=(bin/velmarond bin/velmarond-sim share/applications/velmarond.desktop
               share/man/man6/velmarond.6 share/man/man6/velmarond-sim.6
               share/doc/velmarond/README.md share/doc/velmarond/LICENSE
               share/doc/velmarond/copyright)
  for size in 48 128 256; do files+=("share/icons/hicolor/${size}x${size}/apps/velmarond.png"); done
  for f in "${files[@]}"; do
    [ -f "$prefix/$f" ] || fail "$f is not installed"
  done
  for f in bin/velmarond bin/velmarond-sim; do
    [ -x "$prefix/$f" ] || fail "$f is not executable"
  done

  # The desktop entry is valid, starts what is installed and names the icon.
  f=$prefix/share/applications/velmarond.desktop
  if [ -f "$f" ]; then
    desktop-file-validate "$f" || fail "desktop-file-validate rejects velmarond.desktop"
    grep -qx 'Exec=velmarond' "$f" || fail "the desktop entry does not start velmarond"
    grep -qx 'Icon=velmarond' "$f" || fail "the desktop entry does not name the velmarond icon"
  fi

  # Each icon is a PNG of its own size.
  for size in 48 128 256; do
    f=$prefix/share/icons/hicolor/${size}x${size}/apps/velmarond.png
    [ -f "$f" ] || continue
    file -b "$f" | grep -q "^PNG image data, $size x $size," ||
      fail "icon ${size}x${size} is $(file -b "$f")"
  done

  # Each man page renders without a warning and under its own name.
  for page in velmarond velmarond-sim; do
    f=$prefix/share/man/man6/$page.6
    [ -f "$f" ] || continue
    warnings=$(MANWIDTH=80 MANPAGER=cat PAGER=cat man --warnings -l "$f" 2>&1 >/dev/null) ||
      fail "man -l $page.6 failed"
    [ -z "$warnings" ] || fail "man -l $page.6 warns: $warnings"
    out=$(MANWIDTH=80 MANPAGER=cat PAGER=cat man -l "$f" 2>/dev/null)
    grep -q "^NAME" <<<"$out" && grep -q "^ *$page - " <<<"$out" ||
      fail "$page.6 has no NAME line for $page"
  done

  # README and LICENSE are the project's own; the copyright file, in Debian's
  # machine-readable form, carries the same licence text word for word.
  for f in README.md LICENSE; do
    cmp -s "$src/$f" "$prefix/share/doc/velmarond/$f" || fail "share/doc/velmarond/$f differs from $f"
  done
  f=$prefix/share/doc/velmarond/copyright
  if [ -f "$f" ]; then
    grep -qx 'Copyright: 2026 the Velmarond developers' "$f" || fail "copyright names no copyright holder"
    grep -qx 'License: Expat' "$f" || fail "copyright names no MIT (Expat) licence"
    # The text is the last paragraph, each line indented by one space and an
    # empty line written as a lone dot.
    awk '{ line[NR] = $0 } /^License: Expat$/ { at = NR } END { for (i = at + 1; i <= NR; i++) print line[i] }' "$f" |
      sed -e 's/^ //' -e 's/^\.$//' | cmp -s - "$src/LICENSE" ||
      fail "the licence text in copyright differs from LICENSE"
  fi
}
