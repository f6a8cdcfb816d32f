#!/usr/bin/env bash
# The figures of dumpdiff --shifts, beside the same-offset mode and the
# tools that follow shifts (xdelta3, zstd --patch-from, bsdiff), all on files
# in the page cache, one run of each measure (the median of 3 runs, with
# GNU time's peak RSS beside it; the slow yardsticks once):
#   - an identical pair: --shifts against the same-offset mode;
#   - one byte inserted near the start: --shifts, the same-offset mode (its
#     output size), cmp -l | wc -l, xdelta3 -e -s and zstd --patch-from
#     --long=31 (their patch sizes for reference);
#   - 1,000 planted edits of mixed kinds: every one found;
#   - two unrelated random files;
#   - the hard inputs (zeros around an insertion, repeated records with one
#     inserted and one deleted, text with a line inserted, a file against
#     itself with its start cut), each beside its identical pair;
#   - peak RSS on a 1 MiB pair and on the large pair with one insertion;
#   - bsdiff on a 64 MiB pair, for the record (it needs about 17 x the file).
# Figures only: nothing passes or fails. Times under `flock
# $DUMPDIFF_BENCH_LOCK` when that is set (not when DUMPDIFF_BENCH_LOCKED is
# set too: its caller holds it).
#
#   scripts/bench-shifts.sh [--quick]
# --quick: 256 MiB files (64 MiB hard inputs) instead of 2 GiB (512 MiB);
# about 20 GiB of disk at full size. DUMPDIFF_BENCH_DATA: the data folder.
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
cd "$repo"
quick=
[ "${1:-}" = "--quick" ] && quick=1
if [ -n "$quick" ]; then size=$((256 << 20)); hard=$((64 << 20)); runs=3
else size=$((2 << 30)); hard=$((512 << 20)); runs=3; fi

build=$repo/build/bench-shifts
data=${DUMPDIFF_BENCH_DATA:-$repo/build/bench-data}/shifts-$size
echo "=== building (host dumpdiff, Release, no sanitizers)"
cmake -S "$repo" -B "$build" -DDUMPVIEW_SANITIZE=OFF -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j 6 --target dumpdiff >/dev/null
dd=$build/dumpdiff/dumpdiff
for tool in xdelta3 zstd bsdiff /usr/bin/time; do
  command -v "$tool" >/dev/null || { echo "bench-shifts: $tool is missing" >&2; exit 2; }
done

. "$repo/scripts/bench-data.sh"
make_shift_set "$repo" "$data" "$size" "$hard"
cd "$data"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

echo "=== checking the outputs"
"$dd" --shifts a.bin edits.bin > "$scratch/edits.out" 2>/dev/null || true
if cmp -s "$scratch/edits.out" edits.expected; then echo "1000 planted edits: every one found, exactly"
else echo "1000 planted edits: $(diff "$scratch/edits.out" edits.expected | grep -c '^[<>]') lines differ"; fi
echo "one insertion: $("$dd" --shifts a.bin ins.bin 2>/dev/null || true)"

# measure NAME COMMAND...: the median time of RUNS runs and its peak RSS,
# into $scratch/figures.
measure() {
  local name=$1
  shift
  local i
  for i in $(seq "${count:-$runs}"); do
    /usr/bin/time -f '%e %M' -o "$scratch/time" "$@" > "$scratch/out" 2>/dev/null || true
    # (Before its figures, GNU time notes a status other than 0.)
    tail -n 1 "$scratch/time"
  done | sort -n | sed -n "$(( (${count:-$runs} + 1) / 2 ))p" > "$scratch/median"
  read -r seconds rss < "$scratch/median"
  printf '%s\t%s\t%s\t%s\n' "$name" "$seconds" "$rss" "$(wc -c < "$scratch/out")" | tee -a "$scratch/figures"
}
warm() { cat "$@" > /dev/null; cat "$@" > /dev/null; }

timed() {
  echo "=== timing (name, seconds, peak RSS KiB, output bytes); load $(cut -d' ' -f1-3 /proc/loadavg)"
  warm a.bin same.bin ins.bin
  measure "identical, same-offset" "$dd" a.bin same.bin
  measure "identical, --shifts" "$dd" --shifts a.bin same.bin
  measure "one insertion, --shifts" "$dd" --shifts a.bin ins.bin
  measure "one insertion, same-offset" "$dd" a.bin ins.bin
  # (Two billion lines: stopped after two minutes.)
  count=1 measure "one insertion, cmp -l | wc -l (stopped at 120 s)" timeout 120 sh -c "cmp -l a.bin ins.bin | wc -l"
  # The slow yardsticks once each.
  count=1 measure "one insertion, xdelta3" xdelta3 -e -f -s a.bin ins.bin "$scratch/patch.xd3"
  echo "xdelta3 patch: $(wc -c < "$scratch/patch.xd3") bytes"
  count=1 measure "one insertion, zstd --patch-from" zstd -q -f --patch-from=a.bin --long=31 ins.bin -o "$scratch/patch.zst"
  echo "zstd patch: $(wc -c < "$scratch/patch.zst") bytes"
  rm -f "$scratch/patch.xd3" "$scratch/patch.zst"
  warm a.bin edits.bin other.bin
  measure "1000 edits, --shifts" "$dd" --shifts a.bin edits.bin
  measure "unrelated, --shifts" "$dd" --shifts a.bin other.bin
  for name in zeros records text cut; do
    warm "$name.1" "$name.2" "$name.same"
    measure "$name, identical pair, --shifts" "$dd" --shifts "$name.1" "$name.same"
    measure "$name, --shifts" "$dd" --shifts "$name.1" "$name.2"
  done
  measure "1 MiB pair with one insertion, --shifts" "$dd" --shifts a1m.bin ins1m.bin
  count=1 measure "64 MiB pair with one insertion, bsdiff" bsdiff a64.bin ins64.bin "$scratch/patch.bsdiff"
  measure "64 MiB pair with one insertion, --shifts" "$dd" --shifts a64.bin ins64.bin
  # The same on two processors: the defaults must hold there too.
  warm a.bin same.bin ins.bin
  measure "2 cpus: identical, same-offset" taskset -c 0,1 "$dd" a.bin same.bin
  measure "2 cpus: identical, --shifts" taskset -c 0,1 "$dd" --shifts a.bin same.bin
  measure "2 cpus: one insertion, --shifts" taskset -c 0,1 "$dd" --shifts a.bin ins.bin
  warm a.bin edits.bin other.bin
  measure "2 cpus: 1000 edits, --shifts" taskset -c 0,1 "$dd" --shifts a.bin edits.bin
  measure "2 cpus: unrelated, --shifts" taskset -c 0,1 "$dd" --shifts a.bin other.bin
}
export -f measure warm timed
export dd runs scratch
# On a shared machine DUMPDIFF_BENCH_LOCK names a lock file that keeps two
# timed runs apart; not taken again when the caller (bench-dumpdiff.sh)
# holds it.
if [ -n "${DUMPDIFF_BENCH_LOCK:-}" ] && [ -z "${DUMPDIFF_BENCH_LOCKED:-}" ]; then
  flock "$DUMPDIFF_BENCH_LOCK" bash -c timed
else
  bash -c timed
fi

echo "=== ratios"
awk -F'\t' '
  { t[$1] = $2; m[$1] = $3 }
  function r(a, b) { return sprintf("%.2f", t[a] / t[b]) }
  END {
    printf "identical: --shifts / same-offset = %s (goal <= 1.1)\n", r("identical, --shifts", "identical, same-offset")
    printf "one insertion / identical = %s (goal <= 1.25)\n", r("one insertion, --shifts", "identical, --shifts")
    printf "xdelta3 / --shifts = %s, memory %.1f x; zstd / --shifts = %s, memory %.1f x (goal >= 10)\n",
      r("one insertion, xdelta3", "one insertion, --shifts"), m["one insertion, xdelta3"] / m["one insertion, --shifts"],
      r("one insertion, zstd --patch-from", "one insertion, --shifts"), m["one insertion, zstd --patch-from"] / m["one insertion, --shifts"]
    printf "1000 edits / identical = %s (goal <= 1.5)\n", r("1000 edits, --shifts", "identical, --shifts")
    printf "unrelated / identical = %s (goal <= 3)\n", r("unrelated, --shifts", "identical, --shifts")
    n = split("zeros records text cut", h, " ")
    for (i = 1; i <= n; ++i)
      printf "%s / its identical pair = %s (goal <= 3)\n", h[i], r(h[i] ", --shifts", h[i] ", identical pair, --shifts")
    printf "peak RSS: 1 MiB pair %d KiB, large pair %d KiB (goal: within 5 %%, < 64 MiB)\n",
      m["1 MiB pair with one insertion, --shifts"], m["one insertion, --shifts"]
    printf "2 cpus: identical --shifts / same-offset = %s; one insertion / identical = %s; 1000 edits / identical = %s; unrelated / identical = %s\n",
      r("2 cpus: identical, --shifts", "2 cpus: identical, same-offset"), r("2 cpus: one insertion, --shifts", "2 cpus: identical, --shifts"),
      r("2 cpus: 1000 edits, --shifts", "2 cpus: identical, --shifts"), r("2 cpus: unrelated, --shifts", "2 cpus: identical, --shifts")
  }' "$scratch/figures"
