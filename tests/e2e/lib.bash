# Shared by the end-to-end scripts: a private Xvfb display and small waits.
# Not a test itself (no ".sh" test name matches lib).
set -euo pipefail

start_xvfb() {
  local n
  for n in $(seq 90 140); do
    if [ ! -e "/tmp/.X${n}-lock" ] && [ ! -e "/tmp/.X11-unix/X${n}" ]; then
      Xvfb ":$n" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
      XVFB_PID=$!
      export DISPLAY=":$n"
      for _ in $(seq 1 100); do
        xdpyinfo >/dev/null 2>&1 && return 0
        sleep 0.05
      done
      kill "$XVFB_PID" 2>/dev/null || true
    fi
  done
  echo "could not start Xvfb" >&2
  return 1
}

# Starts the game ($1) on a private Xvfb with silent sound, its standard error
# in $out/stderr; sets PID and WINDOW once its window is mapped. Cleans up at exit.
start_game() {
  out=$(mktemp -d)
  trap 'stop_xvfb; rm -rf "$out"' EXIT
  start_xvfb
  SDL_AUDIODRIVER=dummy "$1" 2>"$out/stderr" &
  PID=$!
  WINDOW=$(wait_window)
}

stop_xvfb() { kill "${XVFB_PID:-0}" 2>/dev/null || true; }

# Waits until a window named Velmarond is mapped; prints its id.
wait_window() {
  local id=""
  for _ in $(seq 1 200); do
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
      return 0
    fi
    sleep 0.05
  done
  kill -9 "$pid" 2>/dev/null || true
  RC=timeout
}

hold_escape() {
  xdotool keydown Escape; sleep 0.2; xdotool keyup Escape
}
