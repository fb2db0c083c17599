#!/usr/bin/env bash
# Measures Tidewick's start against the least a Qt Widgets program does, one
# label in a 1280x820 window (bench/startup/bare_window.cpp): the time from
# exec to the hub's cards on screen, as the programs report it with
# TIDEWICK_STARTUP_MARKER, on a virtual display (Xvfb), without
# "--open-route". The two programs start in turn, 10 runs each after one
# uncounted warm-up of each; once over an empty database and once over a
# large one (10,000 draft survey jobs and 300 of each other module, written
# by bench/startup/startup_database.cpp). Prints the median of every start-up
# mark of both programs and the ratio of the hub to the bare window.
#
#   scripts/startup-bench.sh [build dir] [runs] [another tidewick to compare]
#
# A third argument (the tidewick executable of an earlier build, say) is
# measured in the same alternation, in a column of its own.
#
# Run it on a quiet machine: the figures are wall-clock times.
set -euo pipefail
build="${1:-build}"
runs="${2:-10}"
compare=()
if [ -n "${3:-}" ]; then compare=(--compare "$3"); fi
here="$(cd "$(dirname "$0")/.." && pwd)"
cd "$here"

cmake --build "$build" --target tidewick tw_bare_window tw_startup_runner tw_startup_database >/dev/null
bench="$build/bench/startup"

work="$(mktemp -d "${TMPDIR:-/tmp}/tidewick-startup-XXXXXX")"
trap 'rm -rf "$work"' EXIT
mkdir -m 700 "$work/runtime"
export XDG_RUNTIME_DIR="$work/runtime"
export TIDEWICK_PREFERENCES_FILE="$work/preferences.ini"
export TIDEWICK_TEMP_DIR="$work/temp"
export TIDEWICK_CACHE_DIR="$work/cache"

"$bench/tw_startup_database" "$work/empty" --draft-survey 0 --others 0
"$bench/tw_startup_database" "$work/large" --draft-survey 10000 --others 300

for case in empty large; do
  echo
  echo "== $case database, $runs runs each"
  TIDEWICK_DOCUMENTS_DIR="$work/$case" xvfb-run -a -s "-screen 0 1600x1000x24" \
    "$bench/tw_startup_runner" --program "$build/src/host/tidewick" --bare "$bench/tw_bare_window" --runs "$runs" \
    "${compare[@]}"
done
