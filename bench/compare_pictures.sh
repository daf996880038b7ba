#!/bin/sh
# Screenshots of the same frames of one scripted game from two builds of the
# harness, compared pixel by pixel (frame-diff), and the dumps compared byte
# for byte.
#
#   bench/compare_pictures.sh BEFORE_BUILD AFTER_BUILD OUT_DIR [SEED MONKEY FRAMES]
#
# BUILD is a build folder (build/release). Frames: every 50th over the game
# and every 5th of the intro's corner view (250 to 320).
set -eu
before=$1 after=$2 out=$3
seed=${4:-777} monkey=${5:-7} frames=${6:-3000}
shots=""
f=50
while [ "$f" -le "$frames" ]; do shots="$shots $f"; f=$((f + 50)); done
f=250
while [ "$f" -le 320 ] && [ "$f" -le "$frames" ]; do
    [ $((f % 50)) = 0 ] || shots="$shots $f"  # every 50th is there already
    f=$((f + 5))
done
for side in before after; do
    eval build=\$$side
    mkdir -p "$out/$side"
    args=""
    for s in $shots; do args="$args --screenshot $s:$out/$side/f$(printf %04d "$s").png"; done
    # shellcheck disable=SC2086
    LP_NUM_THREADS=${LP_NUM_THREADS:-2} "$build/velmarond-sim" --seed "$seed" --monkey "$monkey" \
        --frames "$frames" --render gl --dump "$out/$side.dump" $args >/dev/null
done
if cmp -s "$out/before.dump" "$out/after.dump"; then echo "dumps identical"; else echo "dumps DIFFER"; fi
"$after/bench/frame-diff" --map "$out/map" "$out/before" "$out/after"
