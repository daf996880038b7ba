#!/bin/sh
# The frame's cost of two builds, paired: the same scripted game run through
# each build in turn (before, after, before, after, ...) on the same two
# pinned processors, and for each pair the ratio after / before of the
# frame's median and 99th percentile over the whole game and over the intro's
# corner view (frames 250 to 300), and of the frame logic's median. Other load
# on the machine drifts slowly, so a ratio within a pair holds better than
# either figure alone; the spread of the ratios over the pairs says how noisy
# the machine was. Last, the same ratios from each frame's least time over
# all the runs of a side, the steadiest figure on a busy machine.
#
#   bench/paired_frames.sh BEFORE_BUILD AFTER_BUILD [PAIRS [SEED MONKEY FRAMES [CPUS]]]
#
# BUILD is a build folder (build/release). Defaults: 5 pairs, seed 777,
# monkey 7, 3000 frames, processors 2,3; LP_NUM_THREADS defaults to 2.
set -eu
before=$1 after=$2
pairs=${3:-5} seed=${4:-777} monkey=${5:-7} frames=${6:-3000} cpus=${7:-2,3}
export LP_NUM_THREADS=${LP_NUM_THREADS:-2}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# median and p99 of column 3 (render_us) or 2 (logic_us) of a --times file,
# over the frames from..to
stat() { # file column from to
    awk -v c="$2" -v a="$3" -v b="$4" 'NR > 1 && $1 >= a && $1 <= b { print $c }' "$1" | sort -n |
        awk '{ v[NR] = $1 } END { m = v[int((NR + 1) / 2)]; p = v[int(NR * 0.99 + 0.5)]; print m, p }'
}

i=1
echo "pair  game-median  game-p99  corner-median  corner-p99  logic-median   (after / before; before's figures in us)  after's logic-median"
while [ "$i" -le "$pairs" ]; do
    for side in before after; do
        eval build=\$$side
        taskset -c "$cpus" "$build/velmarond-sim" --seed "$seed" --monkey "$monkey" --frames "$frames" \
            --render gl --bench --times "$work/$side.txt" >"$work/$side.out"
        cp "$work/$side.txt" "$work/$side.$i.txt"
    done
    set -- $(stat "$work/before.txt" 3 1 "$frames") $(stat "$work/after.txt" 3 1 "$frames") \
        $(stat "$work/before.txt" 3 250 300) $(stat "$work/after.txt" 3 250 300) \
        $(stat "$work/before.txt" 2 1 "$frames") $(stat "$work/after.txt" 2 1 "$frames")
    echo "$i $*" | awk '{ printf "%s %f %f %f %f %f\n", $1, $4 / $2, $5 / $3, $8 / $6, $9 / $7, $12 / $10 }' \
        >>"$work/ratios"
    echo "$i $*" | awk '{ printf "%-5s %5.3f (%5.0f)  %5.3f (%5.0f)  %5.3f (%5.0f)  %5.3f (%5.0f)  %5.3f (%5.1f)  %5.1f\n",
        $1, $4 / $2, $2, $5 / $3, $3, $8 / $6, $6, $9 / $7, $7, $12 / $10, $10, $12 }'
    i=$((i + 1))
done
echo "median of the pairs' ratios (min - max):"
for col in 2 3 4 5 6; do
    name=$(echo "game-median game-p99 corner-median corner-p99 logic-median" | cut -d' ' -f$((col - 1)))
    awk -v c="$col" '{ print $c }' "$work/ratios" | sort -n |
        awk -v n="$name" '{ v[NR] = $1 } END { printf "  %-14s %5.3f  (%5.3f - %5.3f)\n", n, v[int((NR + 1) / 2)], v[1], v[NR] }'
done

# Each frame's least time over all the runs of a side: what the frame costs
# with the machine's noise mostly filtered out (a disturbance seldom hits the
# same frame in every run).
least() { # side column
    awk -v c="$2" 'FNR > 1 { if (!($1 in m) || $c < m[$1]) m[$1] = $c }
        END { for (f in m) print f, m[f] }' "$work/$1".*.txt | sort -n >"$work/$1.least.$2"
}
for side in before after; do least "$side" 2; least "$side" 3; done
lstat() { # file from to
    awk -v a="$2" -v b="$3" '$1 >= a && $1 <= b { print $2 }' "$1" | sort -n |
        awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)], v[int(NR * 0.99 + 0.5)] }'
}
set -- $(lstat "$work/before.least.3" 1 "$frames") $(lstat "$work/after.least.3" 1 "$frames") \
    $(lstat "$work/before.least.3" 250 300) $(lstat "$work/after.least.3" 250 300) \
    $(lstat "$work/before.least.2" 1 "$frames") $(lstat "$work/after.least.2" 1 "$frames")
echo "each frame's least time over the $pairs runs of a side, after / before (before's in us):"
echo "$*" | awk '{ printf "  game-median %5.3f (%5.0f)  game-p99 %5.3f (%5.0f)  corner-median %5.3f (%5.0f)  corner-p99 %5.3f (%5.0f)  logic-median %5.3f (%5.1f)\n",
    $3 / $1, $1, $4 / $2, $2, $7 / $5, $5, $8 / $6, $6, $11 / $9, $9 }'
