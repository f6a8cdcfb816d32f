#!/usr/bin/env bash
# Builds and runs the benchmarks, and prints their tables:
#   - on the host (Release, no sanitizers, build/bench-host): span reloads
#     beside a plain read, one frame of DrawDump, scroll steps with none,
#     one and two reloads (Google Benchmark, medians of 10 repetitions), and
#     the engine's peak RSS on a 1 KiB file and on a sparse file just under
#     2 GiB; F6 across a 2 GiB pair whose only difference is its last byte
#     beside both files read with fread in the same blocks, and the peak
#     RSS after it;
#   - under Wine (32-bit program, build/bench-win32): the steps of the real
#     window beside the floor of drawing its rows, span reloads through
#     msvcrt, and the program's peak working set on the same two files; F6
#     across the same pair in the engine and in the real window beside the
#     same floor, and the peak working set after it beside a 1 KiB file's.
# The pair takes 4 GiB of disk in build/bench-host/bench-data.
# Figures only: nothing passes or fails. The machine is shared, so compare
# the ratios within one run rather than figures across runs.
# dumpdiff has a benchmark of its own, scripts/bench-dumpdiff.sh.
#
#   scripts/bench.sh [--quick] [--memory-only]
# --quick takes fewer samples; --memory-only runs only the peak-memory part
# (host and Wine), in about a minute.
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
cd "$repo"
jobs=$(nproc)
quick=
memory_only=
for arg in "$@"; do
  case $arg in
    --quick) quick=--quick ;;
    --memory-only) memory_only=--memory-only ;;
    *) echo "usage: scripts/bench.sh [--quick] [--memory-only]" >&2; exit 2 ;;
  esac
done

bash scripts/install-deps.sh

host=$repo/build/bench-host
win=$repo/build/bench-win32
echo "=== building (host benchmarks, 32-bit program and driver)"
cmake -S "$repo" -B "$host" -DDUMPVIEW_SANITIZE=OFF -DDUMPVIEW_BENCH=ON -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$host" -j "$jobs" --target engine_bench engine_peak_rss search_bench >/dev/null
cmake -S "$repo" -B "$win" -DCMAKE_TOOLCHAIN_FILE="$repo/cmake/toolchain-i686-w64-mingw32.cmake" \
  -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$win" -j "$jobs" --target dumpview viewer_bench search_bench >/dev/null

echo "=== machine"
echo "nproc: $(nproc)"
grep -m1 'model name' /proc/cpuinfo | sed 's/^model name[[:space:]]*: /cpu: /'
awk '/MemTotal/ {printf "memory: %.1f GiB\n", $2 / 1048576}' /proc/meminfo
echo "load: $(cut -d' ' -f1-3 /proc/loadavg)"

data=$host/bench-data
mkdir -p "$data"
if [ -z "$memory_only" ]; then
  # Repetitions of the benchmarks run interleaved in random order, so that a
  # busy spell of the machine spreads over all of them instead of one.
  echo "=== host: engine benchmarks (ns; median, mean, stddev, cv of 10 repetitions)"
  reps=10
  [ -n "$quick" ] && reps=3
  DUMPVIEW_BENCH_DIR=$data "$host/bench/host/engine_bench" \
    --benchmark_repetitions=$reps --benchmark_report_aggregates_only=true \
    --benchmark_enable_random_interleaving=true --benchmark_min_warmup_time=0.2 \
    --benchmark_out="$host/engine_bench.json" --benchmark_out_format=json
  jq -r '[.benchmarks[] | select(.aggregate_name == "median") | {(.run_name): .real_time}] | add
         | "ratio ReloadSpans / plain read (medians), from line 0: \(.["BM_ReloadSpans/line:0"] / .["BM_PlainRead/line:0"] * 10 | round / 10); from line 12,345: \(.["BM_ReloadSpans/line:12345"] / .["BM_PlainRead/line:12345"] * 10 | round / 10)"' \
    "$host/engine_bench.json"
fi

# Each line names the file on the left and gives the peak on the right.
echo "=== host: engine peak RSS (getrusage ru_maxrss, KiB; median of 3 runs each)"
[ -f "$data/file-1k.bin" ] || head -c 1024 /dev/urandom > "$data/file-1k.bin"
truncate -s 2147483000 "$data/sparse-2g.bin"
peak() { for _ in 1 2 3; do "$host/bench/host/engine_peak_rss" "$1"; done | sort -n | sed -n 2p; }
small=$(peak "$data/file-1k.bin")
large=$(peak "$data/sparse-2g.bin")
printf '  %-34s %8s\n' "with the 1 KiB file" "$small" "with the 2 GiB sparse file" "$large"
awk -v s="$small" -v l="$large" 'BEGIN {printf "  %-34s %8.3f\n", "ratio 2 GiB / 1 KiB", l / s}'
# A file that fills whole spans touches every page of the span buffers that
# any larger file can: beside it, the 2 GiB file shows that nothing grows
# with the file's size past one span.
[ -f "$data/file-1m.bin" ] || head -c 1048576 /dev/urandom > "$data/file-1m.bin"
span=$(peak "$data/file-1m.bin")
printf '  %-34s %8s\n' "with the 1 MiB file" "$span"
awk -v s="$span" -v l="$large" 'BEGIN {printf "  %-34s %8.3f\n", "ratio 2 GiB / 1 MiB", l / s}'

# F6 across a 2 GiB pair (2^31 bytes, the part the viewer shows) whose only
# difference is its last byte, made once and kept; then read once so that
# both files come from the page cache.
pair_a=$data/pair-2g-a.bin
pair_b=$data/pair-2g-b.bin
pair_size=2147483648
if [ "$(stat -c %s "$pair_b" 2>/dev/null)" != "$pair_size" ] || cmp -s "$pair_a" "$pair_b"; then
  yes 'dumpview bench!' | head -c "$pair_size" > "$pair_a"   # 16 bytes a line
  cp "$pair_a" "$pair_b"
  printf '\xff' | dd of="$pair_b" bs=1 seek=$((pair_size - 1)) conv=notrunc status=none
fi
cat "$pair_a" "$pair_b" > /dev/null
[ -f "$data/pair-4m-a.bin" ] || head -c 4194304 /dev/urandom > "$data/pair-4m-a.bin"
if [ -z "$memory_only" ]; then
  echo "=== host: F6 across the 2 GiB pair, engine beside the floor (median of $([ -n "$quick" ] && echo 3 || echo 7) rounds)"
  "$host/bench/host/search_bench" "$pair_a" "$pair_b" "$([ -n "$quick" ] && echo 3 || echo 7)"
fi
echo "=== host: engine peak RSS after one F6 (getrusage ru_maxrss, KiB; no floor in the process)"
search_peak() { "$host/bench/host/search_bench" "$1" "$2" 0 | awk '/peak RSS/ {print $NF}'; }
f6_small=$(search_peak "$data/file-1k.bin" "$data/file-1k.bin")
f6_mid=$(search_peak "$data/pair-4m-a.bin" "$data/pair-4m-a.bin")
f6_large=$(search_peak "$pair_a" "$pair_b")
printf '  %-34s %8s\n' "1 KiB file (none found)" "$f6_small" "4 MiB file with itself (none)" "$f6_mid" \
  "2 GiB pair (found at its end)" "$f6_large"
awk -v s="$f6_small" -v m="$f6_mid" -v l="$f6_large" 'BEGIN {
  printf "  %-34s %8.3f\n  %-34s %8.3f\n", "ratio 2 GiB / 1 KiB", l / s, "ratio 2 GiB / 4 MiB", l / m }'

# Wine 8 draws its windows in its "Light" theme by default, and its themed
# scroll bar takes 6 to 14 ms to redraw (more the taller the bar), where the
# classic look of the Windows of the program's era takes 0.1 ms. The thumb
# release must redraw the bar, so the Wine figures are taken in both looks.
wine_in() {
  "$repo/tests/wine/wine-run.sh" "$@"
}
set_look() {
  local active=1
  [ "$1" = classic ] && active=0
  wine_in reg add 'HKCU\Software\Microsoft\Windows\CurrentVersion\ThemeManager' \
    /v ThemeActive /t REG_SZ /d "$active" /f >/dev/null 2>&1
}
export WINEPREFIX="$win/wineprefix" WINE_LOADER=wine
mkdir -p "$win/bench-data"
for look in ${BENCH_WINE_LOOKS:-classic light}; do
  echo "=== Wine ($look look): the real window and the runtime's streams"
  set_look "$look"
  wine_in "$win/bench/wine/viewer_bench.exe" --viewer="$win/dumpview.exe" --data="$win/bench-data" \
    $quick $memory_only
done
set_look light
echo "=== Wine: F6 across the 2 GiB pair, in this process and in the real window"
rounds=7
[ -n "$quick" ] && rounds=3
[ -n "$memory_only" ] && rounds=1
wine_in "$win/bench/wine/search_bench.exe" --viewer="$win/dumpview.exe" --main="$pair_a" \
  --compare="$pair_b" --small="$data/file-1k.bin" --rounds=$rounds
