#!/usr/bin/env bash
# Runs the Wine suites (ctest --preset win32 / win64: everything they run
# under Wine) again and again, and prints how many runs of each passed and
# the names of the cases that failed, so that a rare fault can be counted.
#
#   scripts/soak-wine.sh [--runs N] [--busy | --cores LIST] [--fresh-prefix] [win32|win64]
#
#   --runs N        runs per suite (default 5)
#   --busy          a busy loop on every core for the whole soak
#                   (take the machine's lock first where machines are shared)
#   --cores LIST    the suites pinned to these cores (taskset -c LIST)
#   --fresh-prefix  each run's Wine prefix made anew, as a first run has it
#   win32|win64     one suite; both, side by side, when neither is named
#                   (separate prefixes and displays)
#
# The presets must have been built. Each run's log is kept in
# build/soak/<date>-<time>/<suite>-<run>.log; the log of a failed run names
# the state of the input (foreground, focus, X's focus) where a driver's
# wait ran out.
set -u
repo=$(cd "$(dirname "$0")/.." && pwd)
cd "$repo"

runs=5
busy=0
cores=
fresh=0
suites=()
while [ $# -gt 0 ]; do
  case "$1" in
    --runs) runs=$2; shift ;;
    --busy) busy=1 ;;
    --cores) cores=$2; shift ;;
    --fresh-prefix) fresh=1 ;;
    win32|win64) suites+=("$1") ;;
    -h|--help) sed -n '2,20p' "$0"; exit 0 ;;
    *) echo "soak-wine: unknown argument $1" >&2; exit 2 ;;
  esac
  shift
done
[ ${#suites[@]} -gt 0 ] || suites=(win32 win64)
if [ "$busy" = 1 ] && [ -n "$cores" ]; then
  echo "soak-wine: --busy and --cores exclude each other" >&2; exit 2
fi
for suite in "${suites[@]}"; do
  [ -f "build/$suite/CTestTestfile.cmake" ] ||
    { echo "soak-wine: build/$suite is not built (cmake --preset $suite && cmake --build --preset $suite)" >&2; exit 2; }
done

logs=build/soak/$(date +%Y%m%d-%H%M%S)-$$
mkdir -p "$logs"

spinners=()
stop_spinners() {
  for pid in "${spinners[@]}"; do kill "$pid" 2>/dev/null; done
  spinners=()
}
trap stop_spinners EXIT
if [ "$busy" = 1 ]; then
  for _ in $(seq "$(nproc)"); do
    bash -c 'while :; do :; done' &
    spinners+=($!)
  done
fi

pinned=()
[ -n "$cores" ] && pinned=(taskset -c "$cores")

# One suite, `runs` times; writes its tally to $logs/<suite>.tally.
soak_suite() {
  local suite=$1 passed=0 run log
  : >"$logs/$suite.failed"
  for run in $(seq "$runs"); do
    log="$logs/$suite-$run.log"
    [ "$fresh" = 1 ] && rm -rf "build/$suite/wineprefix"
    local start=$SECONDS
    if "${pinned[@]}" ctest --preset "$suite" >"$log" 2>&1; then
      passed=$((passed + 1))
      echo "$suite run $run: passed ($((SECONDS - start)) s, load $(cut -d' ' -f1-3 /proc/loadavg))"
    else
      echo "$suite run $run: FAILED ($((SECONDS - start)) s, load $(cut -d' ' -f1-3 /proc/loadavg)), log $log"
      # GoogleTest's summary lines name the failed cases; a ctest test that
      # failed without one (a crash, a time-out) is named by ctest.
      local cases
      cases=$(sed -n 's/^[0-9]*: \[  FAILED  \] \([A-Za-z0-9_./]*\)\( (.*\|, where.*\)\?$/\1/p' "$log" |
              grep -v ' test' | sort -u)
      [ -n "$cases" ] || cases=$(sed -n 's/^ *[0-9]* - \([A-Za-z0-9_]*\) (.*/\1/p' "$log")
      printf '%s\n' "$cases" | sed "s/^/$run /" >>"$logs/$suite.failed"
    fi
  done
  echo "$passed $runs" >"$logs/$suite.tally"
}

pids=()
for suite in "${suites[@]}"; do
  soak_suite "$suite" &
  pids+=($!)
done
for pid in "${pids[@]}"; do wait "$pid"; done
stop_spinners

echo "=== soak ($logs): $runs runs per suite$([ "$busy" = 1 ] && echo ", busy loop on $(nproc) cores")$([ -n "$cores" ] && echo ", cores $cores")$([ "$fresh" = 1 ] && echo ", fresh prefix each run")"
all=0
for suite in "${suites[@]}"; do
  read -r passed total <"$logs/$suite.tally"
  echo "$suite: $passed of $total passed"
  if [ -s "$logs/$suite.failed" ]; then
    sed 's/^\([0-9]*\) /  run \1: /' "$logs/$suite.failed"
    all=1
  fi
  [ "$passed" = "$total" ] || all=1
done
exit "$all"
