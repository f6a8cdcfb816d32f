#!/usr/bin/env bash
# Builds dumpdiff for the benchmark and prints its figures beside the
# yardsticks, all on the same files in the page cache (hyperfine, medians of
# interleaved rounds):
#   - two identical files: dumpdiff against `cat FILE1 FILE2` (the read
#     floor) and `cmp FILE1 FILE2`;
#   - one difference 1,000 bytes before the end, and one differing byte in
#     every 4 KiB, against the identical pair (`cmp -l | wc -l` beside them);
#     two unrelated files, where almost every byte differs, with the cost of
#     the output (-s, to /dev/null, through a pipe, to a file);
#   - the identical pair with 1, 2, 4 and all threads, and with several chunk
#     sizes;
#   - peak RSS (GNU time) on a 1 MiB pair and on the large pairs;
#   - under Wine, the 32-bit dumpdiff.exe against a loop of large ReadFile
#     calls over both files in one process (bench/dumpdiff/readfile_floor.cpp).
# Figures only: nothing passes or fails. The machine is shared, so compare
# the ratios within one run rather than figures across runs.
#
#   scripts/bench-dumpdiff.sh [--quick]
# --quick: 256 MiB files and fewer runs (a minute or two) instead of 2 GiB
# files (about 10 minutes, and 10 GiB of disk; 8 GiB of page cache at once).
# Environment: DUMPDIFF_BENCH_DATA, the folder of the data files
# (build/bench-data unless set).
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
make_set() {
  local dir=$1 bytes=$2
  local stamp="make_pairs 1 $bytes"
  [ "$(cat "$dir/stamp" 2>/dev/null)" = "$stamp" ] && return 0
  mkdir -p "$dir"
  rm -f "$dir/stamp" "$dir"/*.bin
  local free
  free=$(df -B1 --output=avail "$dir" | tail -n1)
  if [ "$free" -lt $((bytes * 5 + (1 << 30))) ]; then
    echo "bench-dumpdiff: $dir needs $((bytes * 5 >> 20)) MiB free, has $((free >> 20)) MiB" >&2
    exit 2
  fi
  echo "making $dir ($((bytes >> 20)) MiB each)"
  "$host/bench/dumpdiff/make_pairs" "$dir" "$bytes"
  echo "$stamp" > "$dir/stamp"
}
big=$data/$size
small=$data/1m
make_set "$big" "$size"
make_set "$small" $((1 << 20))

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
    hyperfine "${shell[@]}" --ignore-failure --style basic --warmup 1 --runs "${group_runs:-$runs}" \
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

echo "=== host: identical pair, $((size >> 20)) MiB each"
warm a.bin same.bin
hf none identical \
  cat "cat a.bin same.bin" \
  cmp "cmp a.bin same.bin" \
  dumpdiff "$dd a.bin same.bin" \
  "dumpdiff -s" "$dd -s a.bin same.bin"

echo "=== host: few differences (the identical pair beside them)"
warm a.bin same.bin end.bin every4k.bin
hf sh sparse \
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

echo "=== host: threads and chunk sizes, identical pair"
warm a.bin same.bin
thread_counts=$(printf '%s\n' 1 2 4 "$threads_all" | sort -nu)
cmds=()
for t in $thread_counts; do cmds+=("$t" "$dd --threads $t a.bin same.bin"); done
hf none threads "${cmds[@]}"
chunks="16384 32768 65536 131072 262144 1048576 4194304"
for t in 4 "$threads_all"; do
  cmds=()
  for c in $chunks; do cmds+=("$c" "$dd --threads $t --chunk-size $c a.bin same.bin"); done
  hf none "chunk-t$t" "${cmds[@]}"
done
warm a.bin every4k.bin
cmds=()
for c in $chunks; do cmds+=("$c" "$dd --chunk-size $c a.bin every4k.bin"); done
hf none chunk-every4k "${cmds[@]}"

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
# The slowest group: fewer runs.
group_runs=3 group_rounds=$(( rounds > 1 ? 2 : 1 )) hf none wine \
  start "wine $floor_exe small-a.bin small-b.bin" \
  floor "wine $floor_exe a.bin same.bin" \
  dumpdiff.exe "wine $dd_exe a.bin same.bin" \
  "dumpdiff.exe 1 thread" "wine $dd_exe --threads 1 a.bin same.bin" \
  "dumpdiff.exe 1 MiB chunks" "wine $dd_exe --chunk-size 1048576 a.bin same.bin" \
  "dumpdiff.exe 4 MiB chunks" "wine $dd_exe --chunk-size 4194304 a.bin same.bin"
rm -f "$big/small-a.bin" "$big/small-b.bin"
echo "load at the end: $(cut -d' ' -f1-3 /proc/loadavg)"

# The table: the medians, and the ratios that the goals are about.
awk -F'\t' -v size="$size" -v thread_list="$(echo $thread_counts)" -v chunk_list="$chunks" '
  { v[$1] = $2 }
  function ms(k) { return sprintf("%.0f ms", v[k] * 1000) }
  function gibs(k) { return sprintf("%.2f GiB/s", 2 * size / v[k] / 2^30) }
  function row(what, fig, ratio, goal, met) {
    printf "| %s | %s | %s | %s | %s |\n", what, fig, ratio, goal, met
  }
  function yes(c) { return c ? "yes" : "**no**" }
  END {
    mib = size / 2^20
    print ""
    print "=== figures (medians; throughput counts the bytes of both files)"
    print "| measure | figure | ratio | goal | met |"
    print "|---|---:|---:|---|---|"
    d = v["identical/dumpdiff"]
    row("identical " mib " MiB pair: dumpdiff", ms("identical/dumpdiff") " (" gibs("identical/dumpdiff") ")", "", "", "")
    row("cat FILE1 FILE2 (read floor)", ms("identical/cat") " (" gibs("identical/cat") ")",
        sprintf("%.2f", d / v["identical/cat"]), "≤ 1.0 × floor", yes(d <= v["identical/cat"]))
    row("cmp FILE1 FILE2", ms("identical/cmp") " (" gibs("identical/cmp") ")",
        sprintf("%.2f", d / v["identical/cmp"]), "≤ 0.5 × cmp", yes(d <= 0.5 * v["identical/cmp"]))
    row("dumpdiff -s, identical", ms("identical/dumpdiff -s"), sprintf("%.2f", v["identical/dumpdiff -s"] / d), "", "")
    i = v["sparse/identical"]
    row("identical pair (same group)", ms("sparse/identical"), "1.00", "", "")
    row("one difference near the end", ms("sparse/end"), sprintf("%.2f", v["sparse/end"] / i), "≤ 1.25 × identical", yes(v["sparse/end"] <= 1.25 * i))
    row("one byte in every 4 KiB", ms("sparse/every4k"), sprintf("%.2f", v["sparse/every4k"] / i), "≤ 1.25 × identical", yes(v["sparse/every4k"] <= 1.25 * i))
    row("cmp -l \\| wc -l, near the end", ms("sparse/cmp -l end"), sprintf("%.2f", v["sparse/cmp -l end"] / i), "", "")
    row("cmp -l \\| wc -l, every 4 KiB", ms("sparse/cmp -l every4k"), sprintf("%.2f", v["sparse/cmp -l every4k"] / i), "", "")
    o = v["other/identical"]
    row("unrelated pair (" v["other/lines"] " lines, " sprintf("%.0f MiB", v["other/bytes"] / 2^20) "): identical beside it", ms("other/identical"), "1.00", "", "")
    row("unrelated, -s", ms("other/dumpdiff -s"), sprintf("%.2f", v["other/dumpdiff -s"] / o), "", "")
    row("unrelated, > /dev/null", ms("other/null"), sprintf("%.2f", v["other/null"] / o), "", "")
    row("unrelated, \\| wc -l", ms("other/pipe"), sprintf("%.2f", v["other/pipe"] / o), "", "")
    row("unrelated, > file", ms("other/file"), sprintf("%.2f", v["other/file"] / o), "", "")
    row("unrelated, --merge 8 > /dev/null", ms("other/merge 8"), sprintf("%.2f", v["other/merge 8"] / o), "", "")
    one = v["threads/1"]
    n = split(thread_list, ts, " ")
    for (j = 1; j <= n; ++j) {
      t = ts[j]
      row("--threads " t, ms("threads/" t) " (" gibs("threads/" t) ")", sprintf("%.2f × 1 thread", one / v["threads/" t]), "", "")
    }
    m = split(chunk_list, cs, " ")
    split("chunk-t4 chunk-t" ts[n] " chunk-every4k", gs, " ")
    for (g = 1; g <= 3; ++g) {
      base = v[gs[g] "/65536"]
      for (j = 1; j <= m; ++j) {
        k = gs[g] "/" cs[j]
        label = gs[g] == "chunk-every4k" ? "every 4 KiB, all threads" : "identical, " substr(gs[g], 8) " threads"
        row("--chunk-size " cs[j] ", " label, ms(k) " (" gibs(k) ")", sprintf("%.2f × 64 KiB", v[k] / base), "", "")
      }
    }
    s = v["rss/small"]; b = v["rss/big"]
    row("peak RSS, 1 MiB pair", s " KiB", "", "", "")
    row("peak RSS, " mib " MiB pair", b " KiB", sprintf("%.3f", b / s), "within 5 %, < 64 MiB",
        yes(b <= 1.05 * s && b >= 0.95 * s && b < 65536 && s < 65536))
    row("peak RSS, unrelated pair", v["rss/other"] " KiB", sprintf("%.3f", v["rss/other"] / s), "", "")
    row("peak RSS, 1 MiB pair, --threads 1", v["rss/small1"] " KiB", "", "", "")
    row("peak RSS, " mib " MiB pair, --threads 1", v["rss/big1"] " KiB", sprintf("%.3f", v["rss/big1"] / v["rss/small1"]), "", "")
    st = v["wine/start"]; f = v["wine/floor"]
    row("Wine: process start (floor on 1 MiB)", ms("wine/start"), "", "", "")
    row("Wine: ReadFile floor", ms("wine/floor") " (" gibs("wine/floor") ")", "", "", "")
    split("dumpdiff.exe|dumpdiff.exe 1 thread|dumpdiff.exe 1 MiB chunks|dumpdiff.exe 4 MiB chunks", ws, "|")
    for (j = 1; j <= 4; ++j) {
      e = v["wine/" ws[j]]
      row("Wine: " ws[j] (j == 1 ? " (32-bit)" : ""), ms("wine/" ws[j]) " (" gibs("wine/" ws[j]) ")",
          sprintf("%.2f (%.2f without the start)", f / e, (f - st) / (e - st)),
          j == 1 ? "≥ 0.8 × floor" : "", j == 1 ? yes(f / e >= 0.8) : "")
    }
    split("plain seek positional overlapped new-event", fm, " ")
    for (j = 1; j <= 5; ++j) {
      row("Wine, in-process read of both: " fm[j] ", 64 KiB / 1 MiB reads",
          sprintf("%.0f / %.0f ms", v["floor/" fm[j] "/65536"] * 1000, v["floor/" fm[j] "/1048576"] * 1000), "", "", "")
    }
  }' "$results"

# The figures of the shift-following mode (--shifts), a script of their own;
# the machine lock, if this run holds it, is not taken again there.
DUMPDIFF_BENCH_LOCKED=1 bash "$repo/scripts/bench-shifts.sh" ${quick:+--quick}
