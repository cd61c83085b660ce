#!/bin/sh
# Click-to-result time of the workbench's main commands beside the time their
# scripts take alone (the shell, the tools, the self-deletion; the sync of a
# mark file), on a 512 x 512 and a 4000 x 4000 photo, and the peak memory
# of a fresh workbench over a whole marking and recognition of the larger one
# (a benchmark, not a test). Targets: each command within 1.5 x its tools' time
# + 150 ms; peak at most 250 MB; the recognition's verdict at most 0.3 s after
# the detector's result at 512 x 512 and 1.5 s at 4096 x 4096 (--lados 512,4096).
#
#   bench/workbench/run.sh [runs]      (after tools/build)
#
# The windows run offscreen; other options go to the program
# (banco_workbench --lados 512,4000 --foto some.bmp).
set -eu
top=$(cd "$(dirname "$0")/../.." && pwd)
build=${BUILD:-$top/build/cmake}
runs=${1:-5}
[ $# -gt 0 ] && shift
cmake --build "$build" --target banco_workbench >/dev/null
QT_QPA_PLATFORM=offscreen "$build/bench/workbench/banco_workbench" --veces "$runs" "$@"
