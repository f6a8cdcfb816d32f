#!/usr/bin/env bash
# Builds dumpdiff for the benchmark and prints its figures beside the
# yardsticks, all on the same files in the page cache (hyperfine, medians of
# interleaved rounds):
#   - two identical files: dumpdiff against `cat FILE1 FILE2` (the read
#     floor) and `cmp FILE1 FILE2`, on every processor and pinned to two
#     (`taskset -c 0,1`, the yardsticks pinned alike), and with a cold page
#     cache against `cat` cold;
#   - one difference 1,000 bytes before the end, and one differing byte in
#     every 4 KiB, against the identical pair (`cmp -l | wc -l` beside them);
#     two unrelated files, where almost every byte differs, with the cost of
#     the output (-s, to /dev/null, through a pipe, to a file);
#   - the identical pair with 1, 2, 4, 8 and all threads (each with its
#     default chunk), and a table of chunk sizes from 16 KiB to 8 MiB by
#     thread counts, on every processor and on two, the default marked;
#   - the system calls of a scan (strace -c -f) and where its time goes
#     (perf record), of this build and, when DUMPDIFF_BEFORE names one, of
#     an earlier build beside it;
#   - peak RSS (GNU time) on a 1 MiB pair and on the large pairs;
#   - under Wine, the 32-bit dumpdiff.exe against a loop of large ReadFile
#     calls over both files in one process (bench/dumpdiff/readfile_floor.cpp),
#     with a table of its chunk sizes by thread counts.
# Figures only: nothing passes or fails. The machine is shared, so compare
# the ratios within one run rather than figures across runs.
#
#   scripts/bench-dumpdiff.sh [--quick]
# --quick: 256 MiB files and fewer runs (a minute or two) instead of 2 GiB
# files (about 10 minutes, and 10 GiB of disk; 8 GiB of page cache at once).
# Environment: DUMPDIFF_BENCH_DATA, the folder of the data files
# (build/bench-data unless set); DUMPDIFF_BEFORE and DUMPDIFF_BEFORE_EXE, a
# host dumpdiff and a 32-bit dumpdiff.exe built from an earlier commit, to
# be measured beside this build (optional). Run it under
# `flock FILE` on a shared machine. The cold-cache group
# drops the page cache (as root) before each of its runs.
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
cd "$repo"
jobs=6
quick=
[ "${1:-}" = "--quick" ] && quick=1

bash scripts/install-deps.sh --bench

host=$repo/build/bench-dumpdiff
win=$repo/build/bench-dumpdiff-win32
data=${DUMPDIFF_BENCH_DATA:-$repo/build/bench-data}
if [ -n "$quick" ]; then
  size=$((256 << 20)); runs=3; rounds=1
else
  size=$((2 << 30)); runs=5; rounds=3
fi
threads_all=$(nproc)
before=${DUMPDIFF_BEFORE:-}
before_exe=${DUMPDIFF_BEFORE_EXE:-}
[ -z "$before" ] || [ -x "$before" ] || { echo "bench-dumpdiff: $before is not a program" >&2; exit 2; }
[ -z "$before_exe" ] || [ -f "$before_exe" ] || { echo "bench-dumpdiff: $before_exe is missing" >&2; exit 2; }

echo "=== building (host dumpdiff, Release, no sanitizers; 32-bit dumpdiff.exe and the ReadFile floor)"
cmake -S "$repo" -B "$host" -DDUMPVIEW_SANITIZE=OFF -DDUMPVIEW_BENCH=ON -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$host" -j "$jobs" --target dumpdiff make_pairs >/dev/null
cmake -S "$repo" -B "$win" -DCMAKE_TOOLCHAIN_FILE="$repo/cmake/toolchain-i686-w64-mingw32.cmake" \
  -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$win" -j "$jobs" --target dumpdiff readfile_floor >/dev/null
dd=$(find "$host" -name dumpdiff -type f -perm -u+x | head -n1)
dd_exe=$(find "$win" -name dumpdiff.exe -type f | head -n1)
floor_exe=$(find "$win" -name readfile_floor.exe -type f | head -n1)
[ -n "$dd" ] && [ -n "$dd_exe" ] && [ -n "$floor_exe" ] || { echo "bench-dumpdiff: a program is missing" >&2; exit 2; }

echo "=== machine"
echo "nproc: $threads_all"
grep -m1 'model name' /proc/cpuinfo | sed 's/^model name[[:space:]]*: /cpu: /'
awk '/MemTotal/ {printf "memory: %.1f GiB\n", $2 / 1048576}' /proc/meminfo
echo "hyperfine: $(hyperfine --version); wine: $(wine --version)"
echo "load: $(cut -d' ' -f1-3 /proc/loadavg)"

# The data: five files of `size` bytes (bench/dumpdiff/make_pairs.cpp says
# which), and the same five of 1 MiB, made again only when missing.
. "$repo/scripts/bench-data.sh"
big=$data/$size
small=$data/1m
make_pairs_set "$host/bench/dumpdiff/make_pairs" "$big" "$size"
make_pairs_set "$host/bench/dumpdiff/make_pairs" "$small" $((1 << 20))

results=$host/bench-dumpdiff-results.tsv
jsons=$host/bench-dumpdiff-json
rm -rf "$jsons"
mkdir -p "$jsons"
: > "$results"

# Reads the files twice so that they sit in the page cache, and shows how
# much of them does.
warm() {
  cat "$@" > /dev/null
  cat "$@" > /dev/null
  if command -v fincore >/dev/null 2>&1; then
    fincore -n -b -o RES,SIZE "$@" | awk '{res += $1; all += $2} END {printf "in the page cache: %.1f %%\n", all ? 100 * res / all : 0}'
  fi
}

# hf MODE GROUP NAME COMMAND [NAME COMMAND ...]: `rounds` hyperfine runs of
# all the commands (MODE none: without a shell; sh: through one), whose
# times are pooled into one median per command in $results.
hf() {
  local mode=$1 group=$2
  shift 2
  local args=()
  while [ $# -gt 0 ]; do args+=(-n "$1" "$2"); shift 2; done
  local shell=()
  [ "$mode" = none ] && shell=(-N)
  echo "--- $group (load $(cut -d' ' -f1-3 /proc/loadavg))"
  for r in $(seq "${group_rounds:-$rounds}"); do
    # Pairs that differ end with status 1, which hyperfine must accept;
    # check() has made sure before that each command does what it should.
    local prepare=()
    [ -n "${group_prepare:-}" ] && prepare=(--prepare "$group_prepare")
    hyperfine "${shell[@]}" "${prepare[@]}" --ignore-failure --style basic --warmup "${group_warmup:-1}" --runs "${group_runs:-$runs}" \
      --export-json "$jsons/$group-$r.json" "${args[@]}" > "$jsons/$group-$r.txt"
    grep -E '^(Benchmark|  Time)' "$jsons/$group-$r.txt" || true
  done
  jq -rs --arg g "$group" '
    def median: sort | if length % 2 == 1 then .[length / 2 | floor]
                       else (.[length / 2 - 1] + .[length / 2]) / 2 end;
    [.[].results[]] | group_by(.command)[] |
    "\($g)/\(.[0].command)\t\(map(.times) | add | median)\t\(map(.times) | add | min)\t\(map(.times) | add | length)"' \
    "$jsons/$group"-*.json >> "$results"
}

# check STATUS LINES COMMAND...: the command ends with STATUS and prints
# LINES lines, or the benchmark stops: a figure of a program that does not
# do its job is worth nothing.
check() {
  local want_status=$1 want_lines=$2
  shift 2
  local status=0 lines
  lines=$("$@" 2>/dev/null | wc -l) || true
  "$@" >/dev/null 2>&1 || status=$?
  if [ "$status" != "$want_status" ] || [ "$lines" != "$want_lines" ]; then
    echo "bench-dumpdiff: $*: status $status and $lines lines, expected $want_status and $want_lines" >&2
    exit 2
  fi
}

cd "$big"
echo "=== checking the outputs"
check 0 0 "$dd" a.bin same.bin
check 1 1 "$dd" a.bin end.bin
check 1 $((size / 4096)) "$dd" a.bin every4k.bin
check 1 1 "$dd" --threads 3 --chunk-size 4093 a.bin end.bin
[ "$("$dd" a.bin end.bin 2>/dev/null)" = "$(printf '%08x-%08x 1' $((size - 1000)) $((size - 1000)))" ] ||
  { echo "bench-dumpdiff: wrong run for end.bin" >&2; exit 2; }


# The earlier build beside this one, where there is one: NAME COMMAND pairs.
with_before() {
  local name=$1
  shift
  [ -n "$before" ] && printf '%s\n%s\n' "$name" "$*"
  return 0
}
mapfile -t before_identical < <(with_before before "$before a.bin same.bin")
mapfile -t before_pinned < <(with_before before "taskset -c 0,1 $before a.bin same.bin")
mapfile -t before_cold < <(with_before "before cold" "$before a.bin same.bin")

# The groups that the goals compare: more and shorter rounds, so that a
# busy spell of the shared machine falls on every command alike.
goal_runs=$(( rounds > 1 ? 3 : runs ))
goal_rounds=$(( rounds > 1 ? 5 : 1 ))

echo "=== host: identical pair, $((size >> 20)) MiB each"
warm a.bin same.bin
group_runs=$goal_runs group_rounds=$goal_rounds hf none identical \
  cat "cat a.bin same.bin" \
  cmp "cmp a.bin same.bin" \
  dumpdiff "$dd a.bin same.bin" \
  "dumpdiff -s" "$dd -s a.bin same.bin" \
  "${before_identical[@]}"

echo "=== host: identical pair, pinned to two processors (taskset -c 0,1)"
echo "dumpdiff's defaults there: $(taskset -c 0,1 "$dd" --help | tr -s ' \n' ' ' | grep -o 'here [0-9]*' | tr '\n' ' ')"
group_runs=$goal_runs group_rounds=$goal_rounds hf none pinned \
  cat "taskset -c 0,1 cat a.bin same.bin" \
  cmp "taskset -c 0,1 cmp a.bin same.bin" \
  dumpdiff "taskset -c 0,1 $dd a.bin same.bin" \
  "${before_pinned[@]}"

echo "=== host: identical pair, the first file through a pipe (a stream)"
mapfile -t before_stream < <(with_before before "cat a.bin | $before - same.bin")
group_runs=3 group_rounds=1 hf sh stream \
  cat "cat a.bin same.bin > /dev/null" \
  dumpdiff "cat a.bin | $dd - same.bin" \
  "${before_stream[@]}"

echo "=== host: few differences (the identical pair beside them)"
warm a.bin same.bin end.bin every4k.bin
group_runs=$goal_runs group_rounds=$goal_rounds hf sh sparse \
  identical "$dd a.bin same.bin > /dev/null" \
  end "$dd a.bin end.bin > /dev/null" \
  every4k "$dd a.bin every4k.bin > /dev/null" \
  "cmp -l end" "cmp -l a.bin end.bin | wc -l" \
  "cmp -l every4k" "cmp -l a.bin every4k.bin | wc -l"

echo "=== host: unrelated pair (almost every byte differs): the output's cost"
warm a.bin same.bin other.bin
out_lines=$("$dd" a.bin other.bin 2>/dev/null | wc -l || true)
out_bytes=$("$dd" a.bin other.bin 2>/dev/null | wc -c || true)
echo "output: $out_lines lines, $out_bytes bytes"
printf 'other/lines\t%s\nother/bytes\t%s\n' "$out_lines" "$out_bytes" >> "$results"
hf sh other \
  identical "$dd a.bin same.bin > /dev/null" \
  "dumpdiff -s" "$dd -s a.bin other.bin" \
  "null" "$dd a.bin other.bin > /dev/null" \
  "pipe" "$dd a.bin other.bin | wc -l > /dev/null" \
  "file" "$dd a.bin other.bin > $host/bench-dumpdiff-out.txt" \
  "merge 8" "$dd --merge 8 a.bin other.bin > /dev/null"
rm -f "$host/bench-dumpdiff-out.txt"

echo "=== host: threads (each with its default chunk), identical pair"
warm a.bin same.bin
thread_counts=$(printf '%s\n' 1 2 4 8 "$threads_all" | sort -nu)
cmds=()
for t in $thread_counts; do cmds+=("$t" "$dd --threads $t a.bin same.bin"); done
hf none threads "${cmds[@]}"

echo "=== host: chunk sizes by thread counts, identical pair"
chunks="16384 32768 65536 131072 262144 524288 1048576 2097152 4194304 8388608"
cmds=(default "$dd a.bin same.bin")
for t in $thread_counts; do
  for c in $chunks; do cmds+=("$t/$c" "$dd --threads $t --chunk-size $c a.bin same.bin"); done
done
group_runs=3 group_rounds=$(( rounds > 1 ? 2 : 1 )) hf none table "${cmds[@]}"
echo "=== host: chunk sizes by thread counts, pinned to two processors"
cmds=(default "taskset -c 0,1 $dd a.bin same.bin")
for t in 1 2 4; do
  for c in $chunks; do cmds+=("$t/$c" "taskset -c 0,1 $dd --threads $t --chunk-size $c a.bin same.bin"); done
done
group_runs=3 group_rounds=$(( rounds > 1 ? 2 : 1 )) hf none table2 "${cmds[@]}"
warm a.bin every4k.bin
cmds=(default "$dd a.bin every4k.bin")
for c in $chunks; do cmds+=("$c" "$dd --chunk-size $c a.bin every4k.bin"); done
group_runs=3 group_rounds=$(( rounds > 1 ? 2 : 1 )) hf none chunk-every4k "${cmds[@]}"

echo "=== host: identical pair with a cold page cache (dropped before each run)"
if [ "$(id -u)" -eq 0 ] && [ -w /proc/sys/vm/drop_caches ]; then
  group_prepare="sync; echo 3 > /proc/sys/vm/drop_caches" group_warmup=0 group_runs=3 \
    group_rounds=$(( rounds > 1 ? 2 : 1 )) hf sh cold \
    "cat cold" "cat a.bin same.bin" \
    "dumpdiff cold" "$dd a.bin same.bin" \
    "${before_cold[@]}"
else
  echo "(skipped: dropping the page cache needs root)"
fi

echo "=== host: system calls of one scan of the identical pair (strace -c -f)"
warm a.bin same.bin
syscalls() {
  local label=$1
  shift
  strace -c -f -o "$host/strace-$label.txt" "$@" a.bin same.bin 2>/dev/null || true
  # The fourth column is the count of calls, whether or not errors follow.
  awk -v l="$label" '$NF ~ /^[a-z_0-9]+$/ && $NF != "total" && $(NF-1) ~ /^[0-9]+$/ {
      print "sys/" l "/" $NF "\t" $4 }' "$host/strace-$label.txt" >> "$results"
}
syscalls after "$dd"
[ -n "$before" ] && syscalls before "$before"

echo "=== host: where the time goes (perf record -g, cpu-clock), identical pair"
profile() {
  local label=$1
  shift
  if perf record -q -e cpu-clock -F 2000 -g -o "$host/perf-$label.data" "$@" a.bin same.bin \
      >/dev/null 2>&1; then
    echo "--- $label: $*"
    perf report -i "$host/perf-$label.data" --stdio --no-children --sort sym -g none \
      --percent-limit 1.5 2>/dev/null | grep -E '^ +[0-9]' | head -n 12 | tee "$host/perf-$label.txt"
  else
    echo "(perf record failed for $label)"
  fi
}
profile after "$dd"
[ -n "$before" ] && profile before "$before"
profile "after, 2 processors" taskset -c 0,1 "$dd"

echo "=== host: peak RSS (GNU time, KiB; median of 3)"
peak() {
  local dir=$1
  shift
  for _ in 1 2 3; do
    (cd "$dir" && { /usr/bin/time -f '%M' "$dd" "$@" 2>&1 >/dev/null || true; } | tail -n1)
  done | sort -n | sed -n 2p
}
rss_small=$(peak "$small" a.bin same.bin)
rss_big=$(peak "$big" a.bin same.bin)
rss_other=$(peak "$big" a.bin other.bin)
rss_small1=$(peak "$small" --threads 1 a.bin same.bin)
rss_big1=$(peak "$big" --threads 1 a.bin same.bin)
echo "identical, 1 MiB: $rss_small; $((size >> 20)) MiB: $rss_big; unrelated: $rss_other;" \
  "identical with 1 thread, 1 MiB: $rss_small1; $((size >> 20)) MiB: $rss_big1"
printf 'rss/small\t%s\nrss/big\t%s\nrss/other\t%s\nrss/small1\t%s\nrss/big1\t%s\n' \
  "$rss_small" "$rss_big" "$rss_other" "$rss_small1" "$rss_big1" >> "$results"

echo "=== Wine: 32-bit dumpdiff.exe against a ReadFile loop"
# A prefix of the benchmark's own in the build tree, made as the Wine tests
# make theirs; a console program needs no display. The wineserver stays up
# for the whole group, so that each run starts as fast as Wine can.
export WINEPREFIX="$win/wineprefix" LC_ALL=ja_JP.UTF-8 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
unset DISPLAY
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  mkdir -p "$WINEPREFIX"
  wine wineboot -i >/dev/null 2>&1
  wine reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f >/dev/null 2>&1
  wineserver -w
fi
wineserver -p
trap 'wineserver -k >/dev/null 2>&1 || true' EXIT
cp "$small/a.bin" "$big/small-a.bin"
cp "$small/same.bin" "$big/small-b.bin"
check 0 0 wine "$dd_exe" a.bin same.bin
check 1 1 wine "$dd_exe" a.bin end.bin
warm a.bin same.bin
# The ways of reading a block at an offset, each timed inside the floor's
# process: what a read costs beside the plain loop.
echo "floor and other ways of reading, in the floor's own process:"
for m in plain seek positional overlapped new-event; do
  for b in 65536 1048576; do
    line=$(wine "$floor_exe" --mode=$m a.bin same.bin $b)
    echo "  $m, $b-byte reads: $line"
    printf 'floor/%s/%s\t%s\n' "$m" "$b" "$(echo "$line" | awk '{print $3}')" >> "$results"
  done
done
mapfile -t before_wine < <([ -n "$before_exe" ] && printf '%s\n%s\n' "dumpdiff.exe before" "wine $before_exe a.bin same.bin")
# The slowest group: fewer runs.
group_runs=3 group_rounds=$(( rounds > 1 ? 2 : 1 )) hf none wine \
  start "wine $floor_exe small-a.bin small-b.bin" \
  floor "wine $floor_exe a.bin same.bin" \
  dumpdiff.exe "wine $dd_exe a.bin same.bin" \
  "${before_wine[@]}"
wine_chunks="262144 524288 1048576 2097152 4194304"
cmds=(default "wine $dd_exe a.bin same.bin")
for t in $(printf '%s\n' 1 2 4 "$threads_all" | sort -nu); do
  for c in $wine_chunks; do cmds+=("$t/$c" "wine $dd_exe --threads $t --chunk-size $c a.bin same.bin"); done
done
group_runs=3 group_rounds=1 hf none wine-table "${cmds[@]}"
rm -f "$big/small-a.bin" "$big/small-b.bin"
echo "load at the end: $(cut -d' ' -f1-3 /proc/loadavg)"

# The tables: the medians, and the ratios that the goals are about.
python3 "$repo/scripts/bench-dumpdiff-report.py" "$results" "$size" "$threads_all"

# The figures of the shift-following mode (--shifts), a script of their own;
# a lock that this whole run is held under is not taken again there.
DUMPDIFF_BENCH_LOCKED=1 bash "$repo/scripts/bench-shifts.sh" ${quick:+--quick}
