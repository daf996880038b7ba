# Shared by the end-to-end scripts: a private Xvfb display (with a window
# manager when asked), the game on it, small waits and what a screenshot shows.
# Not a test itself (no ".sh" test name matches lib).
set -euo pipefail

# The game reads the player's settings file and writes the volume back to it:
# a test neither reads the settings of whoever runs it nor changes them. The
# folder named does not exist, so every test starts from the defaults; a test
# that wants a settings file sets its own.
XDG_CONFIG_HOME="$(mktemp -u -d "${TMPDIR:-/tmp}/velmarond-no-settings.XXXXXX")"
export XDG_CONFIG_HOME

# A scratch folder for the script, and everything it started stopped at exit.
setup_out() {
  [ -n "${out:-}" ] && return 0
  out=$(mktemp -d)
  trap 'report_failure $?; stop_display; rm -rf "$out"' EXIT
}

# When the script fails: whether the game and Xvfb were still running, and
# what the game said, so that a failure on a loaded machine can be told apart.
report_failure() {
  [ "$1" = 0 ] && return 0
  local p
  for p in "game ${PID:-}" "Xvfb ${XVFB_PID:-}"; do
    set -- $p
    [ -n "${2:-}" ] || continue
    if kill -0 "$2" 2>/dev/null; then echo "at the failure: $1 still running" >&2
    else echo "at the failure: $1 had ended" >&2; fi
  done
  if [ -s "$out/stderr" ]; then
    echo "the game's standard error:" >&2
    sed 's/^/  /' "$out/stderr" >&2
  fi
  if [ -s "$out/xvfb.log" ]; then
    echo "Xvfb's output:" >&2
    tail -n 20 "$out/xvfb.log" | sed 's/^/  /' >&2
  fi
}

# Starts Xvfb with a screen of $1 (default 1024x768) on a display number it
# chooses itself (-displayfd), so that scripts run side by side, from two
# build trees at once, never share a display; it writes the number once it
# takes connections. It never resets: by default Xvfb resets when its last
# client leaves, and an xdotool started just as the game quits (a key released
# after Escape) then finds no display to connect to.
start_xvfb() {
  local size=${1:-1024x768} log=/dev/null number n=""
  [ -n "${out:-}" ] && log="$out/xvfb.log"  # shown when the script fails
  number=$(mktemp)
  Xvfb -displayfd 3 -screen 0 "${size}x24" -nolisten tcp -noreset 3>"$number" >>"$log" 2>&1 &
  XVFB_PID=$!
  for _ in $(seq 1 400); do
    n=$(head -n 1 "$number")
    [ -n "$n" ] && break
    kill -0 "$XVFB_PID" 2>/dev/null || break
    sleep 0.05
  done
  rm -f "$number"
  if [ -n "$n" ]; then
    export DISPLAY=":$n"
    xdpyinfo >/dev/null 2>&1 && return 0
  fi
  kill "$XVFB_PID" 2>/dev/null || true
  wait "$XVFB_PID" 2>/dev/null || true
  XVFB_PID=""
  echo "could not start Xvfb" >&2
  return 1
}

# Starts a small window manager on the display and waits until it has
# announced itself on the root window.
start_wm() {
  openbox >/dev/null 2>&1 &
  WM_PID=$!
  for _ in $(seq 1 200); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && return 0
    sleep 0.05
  done
  echo "the window manager did not start" >&2
  return 1
}

# Stops the game, the window manager and Xvfb, and waits for each, so that the
# next start can take the same display number.
stop_display() {
  local p
  for p in "${PID:-}" "${WM_PID:-}" "${XVFB_PID:-}"; do
    [ -n "$p" ] || continue
    kill "$p" 2>/dev/null || true
    wait "$p" 2>/dev/null || true
  done
  PID="" WM_PID="" XVFB_PID=""
}
stop_xvfb() { stop_display; }

# Starts the game ($1, then its options) on the display, with the environment
# in GAME_ENV (by default silent sound), its standard error in $out/stderr;
# starts Xvfb first if none runs. Sets PID and WINDOW once its window is mapped.
start_game() {
  local game=$1
  shift
  setup_out
  [ -n "${XVFB_PID:-}" ] || start_xvfb
  [ -n "${GAME_ENV+set}" ] || GAME_ENV=(SDL_AUDIODRIVER=dummy)
  env "${GAME_ENV[@]}" "$game" "$@" 2>"$out/stderr" &
  PID=$!
  WINDOW=$(wait_window)
}

# Waits until a window named Velmarond is mapped, up to a minute (the
# sanitizer build on a loaded machine is slow to start); prints its id.
wait_window() {
  local id=""
  for _ in $(seq 1 1200); do
    id=$(xdotool search --onlyvisible --name '^Velmarond$' 2>/dev/null | head -n 1 || true)
    [ -n "$id" ] && { echo "$id"; return 0; }
    sleep 0.05
  done
  echo "no Velmarond window appeared" >&2
  return 1
}

# Waits for a child to end within $2 seconds; sets RC to its exit status, or
# to "timeout" (and kills it).
wait_exit() {
  local pid=$1 limit=$2 i
  for i in $(seq 1 $((limit * 20))); do
    if ! kill -0 "$pid" 2>/dev/null; then
      set +e; wait "$pid"; RC=$?; set -e
      [ "$pid" = "${PID:-}" ] && PID=""
      return 0
    fi
    sleep 0.05
  done
  kill -9 "$pid" 2>/dev/null || true
  RC=timeout
}

# The last frame that the recording $1 holds so far.
recorded() { tail -n 1 "$1" 2>/dev/null | sed -nE 's/^([0-9]+-)?([0-9]+) .*/\2/p'; }

# Waits until the recording $1 holds frame $2, up to a minute (the frame rate
# of a software renderer on a busy machine is anybody's guess); false if it
# never does.
wait_recorded() {
  for _ in $(seq 1 1200); do
    [ "$(recorded "$1")" -ge "$2" ] 2>/dev/null && return 0
    sleep 0.05
  done
  echo "the recording $1 never reached frame $2" >&2
  return 1
}

hold_escape() {
  xdotool keydown Escape; sleep 0.2; xdotool keyup Escape
}

# Holds Escape until the game ($PID) ends, within $1 seconds; sets RC. One
# hold can fall between the frames of a game that is slow to start.
quit_game() {
  local limit=${1:-30} i
  for i in $(seq 1 "$limit"); do
    kill -0 "$PID" 2>/dev/null || break
    xdotool keydown Escape; sleep 0.5; xdotool keyup Escape; sleep 0.5
  done
  wait_exit "$PID" 10
}

# Lines of the game's standard error that are not its own ("velmarond: ...").
foreign_lines() { grep -v '^velmarond: ' "$1" || true; }

# The whole screen as a PNG.
screenshot() { xwd -root -silent | convert xwd:- "png:$1"; }

# The window's place and size on the screen, its client area without the
# window manager's frame: "X Y W H".
window_geometry() {
  xwininfo -id "$1" | awk '/Absolute upper-left X/ {x=$NF} /Absolute upper-left Y/ {y=$NF}
                           /^ *Width:/ {w=$NF} /^ *Height:/ {h=$NF} END {print x, y, w, h}'
}

# Waits until the window ($WINDOW) has the size $1 x $2 and stays where it
# is for a moment (a window manager may size a window before it moves it);
# prints its geometry.
wait_size() {
  local g="" last="" still=0
  for _ in $(seq 1 150); do
    g=$(window_geometry "$WINDOW")
    if [ "${g#* * }" = "$1 $2" ] && [ "$g" = "$last" ]; then
      still=$((still + 1))
      [ "$still" -ge 3 ] && { echo "$g"; return 0; }
    else
      still=0
    fi
    last=$g
    sleep 0.2
  done
  echo "the window is $g, not a still $1 x $2" >&2
  return 1
}

# Waits until the window ($WINDOW) stands exactly at $1 (X Y W H): a window
# manager may size a window before it moves it.
wait_geometry() {
  local g=""
  for _ in $(seq 1 100); do
    g=$(window_geometry "$WINDOW")
    [ "$g" = "$1" ] && { echo "$g"; return 0; }
    sleep 0.1
  done
  echo "the window is at $g, not $1" >&2
  return 1
}

# Where the 800 x 600 picture lands in an area of $1 x $2: the largest 4:3
# rectangle that fits, centred: "X Y W H".
letterbox() {
  local w=$1 h=$2 ow oh
  if [ $((w * 600)) -ge $((h * 800)) ]; then oh=$h; ow=$((h * 800 / 600))
  else ow=$w; oh=$((w * 600 / 800)); fi
  echo $(((w - ow) / 2)) $(((h - oh) / 2)) "$ow" "$oh"
}

# The bounding box of the pixels that are not black in $1 (an image), or in
# its part $2 ("WxH+X+Y") when given: "X Y W H" relative to that part, or
# "none" if all of it is black. A pixel counts when any channel is above 3%.
bright_box() {
  local crop=() box
  [ -n "${2:-}" ] && crop=(-crop "$2" +repage)
  # The black border makes every corner black, which is what the box is
  # measured against.
  box=$(convert "$1" "${crop[@]}" -alpha off -separate -evaluate-sequence max -threshold 3% \
        -bordercolor black -border 1 -format '%@' info:)
  case "$box" in
    0x0*|"") echo none ;;
    *) echo "$box" | awk -F'[x+]' '{print $3 - 1, $4 - 1, $1, $2}' ;;
  esac
}

# The reference picture: with seed 5 the player stands facing a wall once the
# descent is over, and the picture stays still. Rendered by the harness ($1);
# sets REF_BOX, the bright box of that picture in its 800 x 600.
make_reference() {
  setup_out
  "$1" --seed 5 --frames 401 --render gl --screenshot "400:$out/reference.png" >/dev/null
  REF_BOX=$(bright_box "$out/reference.png")
  read -r rx ry rw rh <<<"$REF_BOX"
  # The checks below find the picture's left, right and bottom edges from this
  # picture's own: it must reach them.
  if [ "$rx" != 0 ] || [ "$rw" != 800 ] || [ $((ry + rh)) != 600 ]; then
    echo "the reference picture does not reach the sides and the bottom: $REF_BOX" >&2
    return 1
  fi
}

# Waits until the reference picture shows letterboxed in the area "X Y W H"
# of the screen (a window's, or the whole screen): its bright box where the
# reference's lands when scaled into that area's letterbox, within 3 pixels
# each way and one more for each 600 of the picture's height (a line scaled up
# spreads over more pixels). Polls for up to $2 seconds (the descent comes first). Prints what
# it saw; fails if the picture never got there.
wait_picture_in() {
  local area=$1 limit=${2:-90} ax ay aw ah lx ly lw lh rx ry rw rh want seen="" start=$SECONDS
  read -r ax ay aw ah <<<"$area"
  read -r lx ly lw lh < <(letterbox "$aw" "$ah")
  read -r rx ry rw rh <<<"$REF_BOX"
  want="$((lx + rx * lw / 800)) $((ly + ry * lh / 600)) $((rw * lw / 800)) $((rh * lh / 600))"
  while :; do
    screenshot "$out/screen.png"
    seen=$(bright_box "$out/screen.png" "${aw}x${ah}+${ax}+${ay}")
    if [ "$seen" != none ] && close_boxes "$seen" "$want" $((3 + lh / 600)); then
      echo "area $area: picture at $seen (want $want)"
      return 0
    fi
    [ $((SECONDS - start)) -ge "$limit" ] && break
    sleep 0.5
  done
  echo "area $area: picture at $seen, want $want" >&2
  # E2E_KEEP=FILE keeps the last screenshot of a failure for a look.
  if [ -n "${E2E_KEEP:-}" ]; then cp "$out/screen.png" "$E2E_KEEP"; fi
  return 1
}

# True when the boxes "X Y W H" $1 and $2 differ by at most $3 in each number.
close_boxes() {
  local a b i
  read -r -a a <<<"$1"
  read -r -a b <<<"$2"
  for i in 0 1 2 3; do
    [ $((a[i] - b[i])) -le "$3" ] && [ $((b[i] - a[i])) -le "$3" ] || return 1
  done
}
