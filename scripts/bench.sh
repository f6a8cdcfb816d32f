#!/usr/bin/env bash
# Builds and runs the benchmarks, and prints their tables:
#   - on the host (Release, no sanitizers, build/bench-host): span reloads
#     beside a plain read, one frame of DrawDump, scroll steps with none,
#     one and two reloads (Google Benchmark, medians of 10 repetitions), and
#     the engine's peak RSS on a 1 KiB file and on a sparse file just under
#     2 GiB;
#   - under Wine (32-bit program, build/bench-win32): the steps of the real
#     window beside the floor of drawing its rows, span reloads through
#     msvcrt, and the program's peak working set on the same two files.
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
cmake --build "$host" -j "$jobs" --target engine_bench engine_peak_rss >/dev/null
cmake -S "$repo" -B "$win" -DCMAKE_TOOLCHAIN_FILE="$repo/cmake/toolchain-i686-w64-mingw32.cmake" \
  -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$win" -j "$jobs" --target dumpview viewer_bench >/dev/null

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
