#!/usr/bin/env bash
# The figures of dumpdiff --view, from its session in one process without a
# terminal (bench/dumpdiff/view_bench.cpp), on files in the page cache:
#   - a key step (Down, Page Down) from the key to the screen built: median
#     and p99, beside the floor of drawing the same grid from memory;
#   - the first screen on a 1 KiB pair and on a 100 GiB sparse pair;
#   - next difference across SIZE equal bytes (one byte changed 1,000 bytes
#     before the end), and End on a SIZE pair with 1,000 planted edits,
#     against `dumpdiff --shifts` over the same pair (all processors, and
#     the view's own thread count);
#   - peak memory (VmHWM) after End on a 1 MiB pair and on the 100 GiB
#     sparse pair.
# Figures only: nothing passes or fails.
#
#   - End, o to the middle, n from the start on real program pairs, beside
#     the listing's time to the same place, on all processors and on two.
#
#   scripts/bench-view.sh [--quick | --jumps]
# --quick: SIZE 256 MiB instead of 2 GiB. --jumps: the real pairs' jumps only. Data in $DUMPDIFF_BENCH_DATA/view
# (build/bench-data/view unless set): 3 x SIZE of disk, and the sparse pair.
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
cd "$repo"
size=$((2 << 30))
[ "${1:-}" = "--quick" ] && size=$((256 << 20))
host=$repo/build/bench-dumpdiff
data=${DUMPDIFF_BENCH_DATA:-$repo/build/bench-data}/view
mkdir -p "$data"

echo "=== building (host, Release, no sanitizers)"
cmake -S "$repo" -B "$host" -DDUMPVIEW_SANITIZE=OFF -DDUMPVIEW_BENCH=ON -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$host" -j 6 --target dumpdiff view_bench >/dev/null
dumpdiff=$host/dumpdiff/dumpdiff
bench=$host/bench/dumpdiff/view_bench

seconds() { local start end; start=$(date +%s.%N); "$@" >/dev/null 2>&1 || true; end=$(date +%s.%N); echo "$end - $start" | bc; }

# The jumps on real program pairs (those of scripts/bench-shifts.sh, from
# $DUMPDIFF_BENCH_DATA/real: bench/dumpdiff/make_real_pairs.sh fetches them),
# each beside the listing's time to the same place: all of it for End,
# `--max K` for the difference K that o to the middle and n landed on; on
# every processor and on two (taskset -c 0,1). Both in one run, so that
# their ratio holds under whatever load the machine has.
jumps() {
real=${DUMPDIFF_BENCH_DATA:-$repo/build/bench-data}/real
for pair in esbuild sqlite; do
  [ -f "$real/$pair.1" ] || { echo "=== jumps on $pair: no pair in $real (make_real_pairs.sh)"; continue; }
  cat "$real/$pair.1" "$real/$pair.2" > /dev/null
  for cpus in all 0,1; do
    run=()
    [ "$cpus" = all ] || run=(taskset -c "$cpus")
    echo "=== jumps on $pair, processors: $cpus"
    out=$("${run[@]}" "$bench" jumps "$real/$pair.1" "$real/$pair.2")
    echo "$out"
    for mode in aligned same-offset; do
      flags=(--no-progress)
      [ "$mode" = aligned ] && flags+=(--shifts)
      middle=$(echo "$out" | sed -n "s/^$mode *o middle .*difference \([0-9]*\)$/\1/p")
      echo "listing, $mode: all $(seconds "${run[@]}" "$dumpdiff" "${flags[@]}" "$real/$pair.1" "$real/$pair.2") s," \
           "to difference $middle (--max) $(seconds "${run[@]}" "$dumpdiff" "${flags[@]}" --max "$middle" "$real/$pair.1" "$real/$pair.2") s"
    done
  done
done
}

if [ "${1:-}" = "--jumps" ]; then jumps; exit 0; fi

echo "=== data ($((size >> 20)) MiB pairs, a 100 GiB sparse pair)"
python3 - "$data" "$size" <<'PY'
import os, random, shutil, sys
sys.path.insert(0, "bench/dumpdiff")
import make_shift_pairs as m
folder, size = sys.argv[1], int(sys.argv[2])
p = lambda name: os.path.join(folder, name)
def have(name, length):
    return os.path.exists(p(name)) and os.path.getsize(p(name)) == length
rng = random.Random(24)
for name, length in (("small.a", 1024), ("mib.a", 1 << 20)):
    if not have(name, length):
        m.random_file(p(name), length, length)
        data = bytearray(open(p(name), "rb").read())
        for k in range(0, length, length // 8):
            data[k] ^= 0x5a
        data[length // 2:length // 2] = b"inserted"
        open(p(name[:-2] + ".b"), "wb").write(bytes(data))
if not have("a.bin", size):
    m.random_file(p("a.bin"), size, 1)
if not have("end.bin", size):
    shutil.copyfile(p("a.bin"), p("end.bin"))
    with open(p("end.bin"), "r+b") as f:
        f.seek(size - 1000)
        byte = f.read(1)
        f.seek(size - 1000)
        f.write(bytes([byte[0] ^ 0x5a]))
if not os.path.exists(p("edits.bin")) or os.path.getmtime(p("edits.bin")) < os.path.getmtime(p("a.bin")):
    m.plant_edits(p("a.bin"), p("edits.bin"), p("edits.expected"), size, 1000, rng)
big = 100 << 30
for name, length, marks in (("sparse.a", big, [(big // 2, b"mark")]),
                            ("sparse.b", big + 6, [(big // 2, b"mark"), (big - 4096, b"INSERT")])):
    if not have(name, length):
        with open(p(name), "wb") as f:
            f.truncate(length)
            for offset, bytes_ in marks:
                f.seek(offset)
                f.write(bytes_)
PY
cat "$data"/a.bin "$data"/end.bin "$data"/edits.bin > /dev/null  # into the page cache


echo "=== key steps on the $((size >> 20)) MiB pair with 1,000 edits (microseconds)"
"$bench" keys "$data/a.bin" "$data/edits.bin"
echo "=== first screen"
for pair in small sparse; do echo "-- $pair"; "$bench" first "$data/$pair.a" "$data/$pair.b"; done
echo "=== next difference across $((size >> 20)) MiB of equal bytes"
"$bench" next "$data/a.bin" "$data/end.bin"
echo "dumpdiff --shifts, all processors: $(seconds "$dumpdiff" --shifts --no-progress "$data/a.bin" "$data/end.bin") s"
echo "dumpdiff --shifts --threads 8:     $(seconds "$dumpdiff" --shifts --no-progress --threads 8 "$data/a.bin" "$data/end.bin") s"
echo "=== End on the $((size >> 20)) MiB pair with 1,000 planted edits"
"$bench" end "$data/a.bin" "$data/edits.bin"
echo "dumpdiff --shifts, all processors: $(seconds "$dumpdiff" --shifts --no-progress "$data/a.bin" "$data/edits.bin") s"
echo "dumpdiff --shifts --threads 8:     $(seconds "$dumpdiff" --shifts --no-progress --threads 8 "$data/a.bin" "$data/edits.bin") s"
echo "=== peak memory after End"
for pair in mib sparse; do echo "-- $pair"; "$bench" end "$data/$pair.a" "$data/$pair.b"; done
echo "dumpdiff --shifts on the sparse pair, all processors: $(seconds "$dumpdiff" --shifts --no-progress "$data/sparse.a" "$data/sparse.b") s"
jumps
