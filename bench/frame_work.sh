#!/bin/sh
# The work of drawing single frames in two builds, counted in instructions
# rather than timed: each frame of a scripted game is executed COUNT times over
# under callgrind (velmarond-sim --repeat-frame), which counts what every
# thread executes during those repeats alone, the renderer's threads among
# them. The count is the same from run to run within about 0.01 %, whatever
# else the machine is doing, so it shows a change of a few per cent that the
# frame times of a busy machine hide. It says nothing of how well the work is
# spread over the processors: bench/paired_frames.sh times that.
#
#   bench/frame_work.sh BEFORE_BUILD AFTER_BUILD [FRAMES [SEED MONKEY [COUNT]]]
#
# BUILD is a build folder (build/release). FRAMES is a list of frame numbers
# separated by commas. Defaults: frames 275,288,600,1000 (two of the intro's
# corner view, two in play), seed 777, monkey 7, 5 repeats; LP_NUM_THREADS
# defaults to 2. Needs valgrind (scripts/deps installs it), and two builds
# whose harness takes --repeat-frame. About a minute a frame and build. What
# the executor keeps from the last frame with the same view (the terrain's
# corners in clip space) is worked out once, so a repeat costs a little less
# than the frame did the first time.
set -eu
before=$1 after=$2
frames=${3:-275,288,600,1000} seed=${4:-777} monkey=${5:-7} count=${6:-5}
export LP_NUM_THREADS=${LP_NUM_THREADS:-2}
command -v valgrind >/dev/null || { echo "frame_work.sh: valgrind is needed (scripts/deps)" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# millions of instructions per execution of the frame
count_frame() { # build frame
    if ! valgrind --tool=callgrind --instr-atstart=no --callgrind-out-file=/dev/null \
        "$1/velmarond-sim" --seed "$seed" --monkey "$monkey" --frames "$2" \
        --repeat-frame "$2:$count" >"$work/out" 2>"$work/err"; then
        echo "frame_work.sh: $1/velmarond-sim failed at frame $2:" >&2
        grep -v '^==' "$work/err" >&2 || true
        exit 1
    fi
    awk -v n="$count" '/Collected :/ { gsub(",", "", $4); printf "%.2f\n", $4 / n / 1e6 }' "$work/err"
}

echo "frame  before(M)  after(M)  after/before   (instructions per frame, all threads)"
for f in $(echo "$frames" | tr ',' ' '); do
    b=$(count_frame "$before" "$f")
    a=$(count_frame "$after" "$f")
    [ -n "$b" ] && [ -n "$a" ] || { echo "frame_work.sh: no count for frame $f" >&2; exit 1; }
    echo "$f $b $a" | awk '{ printf "%-6s %9.2f %9.2f %9.3f\n", $1, $2, $3, $3 / $2 }'
done
