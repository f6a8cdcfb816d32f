#!/usr/bin/env bash
# Builds the engine's libFuzzer targets with clang and runs each one for a
# bounded time, starting from a copy of its seed corpus (the repository is
# not changed). Prints, for each target, the executions, the seconds and
# the crashes; exits non-zero when any target crashed or could not run.
#
#   tests/fuzz/run-fuzzers.sh                 # 60 s per target
#   FUZZ_SECONDS=600 tests/fuzz/run-fuzzers.sh
#   FUZZ_BUILD_DIR=/tmp/fuzz-build tests/fuzz/run-fuzzers.sh
#
# A crashing input is kept in $FUZZ_BUILD_DIR/artifacts/<target>/; run the
# target on it (with FUZZ_TRACE=1 to see what it did) to reproduce it.
set -uo pipefail
repo=$(cd "$(dirname "$0")/../.." && pwd)
seconds=${FUZZ_SECONDS:-60}
build=${FUZZ_BUILD_DIR:-$repo/build/fuzz}
targets=(renderer_fuzz navigation_fuzz dumpdiff_fuzz dumpdiff_shifts_fuzz)

declare -A max_len=([renderer_fuzz]=1024 [navigation_fuzz]=512 [dumpdiff_fuzz]=8192 [dumpdiff_shifts_fuzz]=8192)

mkdir -p "$build"
cmake -S "$repo" -B "$build" -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DDUMPVIEW_FUZZ=ON -DDUMPVIEW_SANITIZE=OFF >"$build/configure.log" 2>&1 ||
  { cat "$build/configure.log"; echo "run-fuzzers: configure failed" >&2; exit 1; }
cmake --build "$build" --target "${targets[@]}" -j "$(nproc)" >"$build/build.log" 2>&1 ||
  { tail -40 "$build/build.log"; echo "run-fuzzers: build failed" >&2; exit 1; }

scratch=$(mktemp -d /tmp/run-fuzzers.XXXXXX)
trap 'rm -rf "$scratch"' EXIT

status=0
summary=()
for target in "${targets[@]}"; do
  exe="$build/tests/fuzz/$target"
  work="$scratch/$target"
  mkdir -p "$work/corpus" "$work/artifacts"
  cp "$repo/tests/fuzz/corpus/$target/"* "$work/corpus/"
  echo "=== $target: ${seconds} s"
  start=$(date +%s)
  "$exe" -max_total_time="$seconds" -max_len="${max_len[$target]}" -timeout=30 \
    -print_final_stats=1 -artifact_prefix="$work/artifacts/" "$work/corpus" \
    >"$work/log" 2>&1
  rc=$?
  elapsed=$(($(date +%s) - start))
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$work/log" | tail -1)
  crashes=$(find "$work/artifacts" -type f | wc -l)
  if [ "$rc" -ne 0 ] || [ "$crashes" -ne 0 ]; then
    status=1
    [ "$crashes" -eq 0 ] && crashes=1  # died without leaving an input
    grep -E -m5 'check failed|ERROR:|SUMMARY:|deadly signal|timeout' "$work/log"
    tail -30 "$work/log" >&2
    kept="$build/artifacts/$target"
    mkdir -p "$kept" && cp "$work/artifacts/"* "$kept/" 2>/dev/null
    echo "crashing inputs kept in $kept"
  fi
  line="$target: executions ${runs:-0}, seconds $elapsed, crashes $crashes, corpus $(ls "$work/corpus" | wc -l) inputs"
  echo "$line"
  summary+=("$line")
done

echo "=== fuzzing summary"
printf '%s\n' "${summary[@]}"
exit $status
