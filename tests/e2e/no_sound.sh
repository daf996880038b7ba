#!/usr/bin/env bash
# Sound that cannot be had (no sound card, a device that is not there, no
# sound server) costs the game one line of its own, "velmarond: no sound: ...":
# none of the sound library's own, and the game plays on and quits on Escape.
source "$(dirname "$0")/lib.bash"
game=$1
# The sound environment of each run; "machine" is this machine's own default,
# which on a machine without a sound card gives the "no sound" line too.
#     environment                                          "no sound" line
rows=("machine                                              any"
      "SDL_AUDIODRIVER=alsa AUDIODEV=hw:99                  one"
      "SDL_AUDIODRIVER=alsa AUDIODEV=velmarond-no-such-pcm  one"
      "SDL_AUDIODRIVER=pulseaudio PULSE_SERVER=unix:/nonexistent  one")
for row in "${rows[@]}"; do
  read -r -a words <<<"$row"
  want=${words[-1]}
  unset 'words[-1]'
  echo "== ${words[*]}"
  if [ "${words[0]}" = machine ]; then
    GAME_ENV=(-u SDL_AUDIODRIVER -u AUDIODEV)
  else
    GAME_ENV=("${words[@]}")
  fi
  start_xvfb
  start_game "$game"
  # The sound device is tried before the first frame, and the seed line
  # comes after it.
  for _ in $(seq 1 200); do grep -q 'arena seed' "$out/stderr" && break; sleep 0.05; done
  quit_game 30
  cat "$out/stderr"
  [ "$RC" = 0 ] || { echo "exit status $RC"; exit 1; }
  foreign=$(foreign_lines "$out/stderr")
  [ -z "$foreign" ] || { echo "lines that are not the game's own:"; echo "$foreign"; exit 1; }
  count=$(grep -c '^velmarond: no sound: ' "$out/stderr" || true)
  case "$want" in
    one) [ "$count" = 1 ] || { echo "want one 'no sound' line, got $count"; exit 1; } ;;
    any) [ "$count" -le 1 ] || { echo "want at most one 'no sound' line, got $count"; exit 1; } ;;
  esac
  stop_display
done
