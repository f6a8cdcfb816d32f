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
#   - dense pairs (make_shift_pairs.py --dense): every 100th byte of the
#     64 MiB pair inverted, beside the same-offset mode (the goal: --shifts
#     within 3 x its time); a 4-byte word changed every 16 to 256 bytes over
#     4 MiB, without and with bytes inserted and deleted among them; a tar
#     without one member of 18,663 bytes; each beside cat of both files
#     (time, peak RSS, hunks), on all the processors and on 2;
#   - bsdiff on a 64 MiB pair, for the record (it needs about 17 x the file);
#   - real pairs that it fetches or makes (bench/dumpdiff/make_real_pairs.sh):
#     two releases of a Go program (esbuild), of a bundled JavaScript
#     compiler (typescript), a SQLite database, a SQLite table of 250 MB
#     whose batch touches rows all over it, and an ext4 image before and
#     after a batch of changes; each beside cat of both files, xdelta3 and
#     zstd --patch-from --long=31 (time, peak RSS, hunks or patch bytes),
#     on all the processors and on 2 (taskset -c 0,1).
# Figures only: nothing passes or fails. Times under `flock
# $DUMPDIFF_BENCH_LOCK` when that is set (not when DUMPDIFF_BENCH_LOCKED is
# set too: its caller holds it).
#
#   scripts/bench-shifts.sh [--quick | --real]
# --quick: 256 MiB files (64 MiB hard inputs) instead of 2 GiB (512 MiB);
# about 20 GiB of disk at full size (the dense pairs, 150 MB, are the same
# for both). --real: only the real pairs (1.5 GB of disk, the npm registry
# reached once). DUMPDIFF_BENCH_DATA: the data folder, shared by every
# checkout that names it.
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
cd "$repo"
quick= real_only=
[ "${1:-}" = "--quick" ] && quick=1
[ "${1:-}" = "--real" ] && real_only=1
if [ -n "$quick" ]; then size=$((256 << 20)); hard=$((64 << 20)); runs=3
else size=$((2 << 30)); hard=$((512 << 20)); runs=3; fi

build=$repo/build/bench-shifts
data=${DUMPDIFF_BENCH_DATA:-$repo/build/bench-data}/shifts-$size
real=${DUMPDIFF_BENCH_DATA:-$repo/build/bench-data}/real
dense=${DUMPDIFF_BENCH_DATA:-$repo/build/bench-data}/shifts-dense
echo "=== building (host dumpdiff, Release, no sanitizers)"
cmake -S "$repo" -B "$build" -DDUMPVIEW_SANITIZE=OFF -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j 6 --target dumpdiff >/dev/null
dd=$build/dumpdiff/dumpdiff
for tool in xdelta3 zstd bsdiff /usr/bin/time taskset; do
  command -v "$tool" >/dev/null || { echo "bench-shifts: $tool is missing" >&2; exit 2; }
done

echo "=== the real pairs in $real"
mkdir -p "$(dirname "$real")"
flock "$real.lock" bash "$repo/bench/dumpdiff/make_real_pairs.sh" "$real"

. "$repo/scripts/bench-data.sh"
if [ -z "$real_only" ]; then
  make_shift_set "$repo" "$data" "$size" "$hard"
  make_dense_set "$repo" "$dense" "$data/a64.bin"
fi
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

if [ -z "$real_only" ]; then
  cd "$data"
  echo "=== checking the outputs"
  "$dd" --shifts a.bin edits.bin > "$scratch/edits.out" 2>/dev/null || true
  if cmp -s "$scratch/edits.out" edits.expected; then echo "1000 planted edits: every one found, exactly"
  else echo "1000 planted edits: $(diff "$scratch/edits.out" edits.expected | grep -c '^[<>]') lines differ"; fi
  echo "one insertion: $("$dd" --shifts a.bin ins.bin 2>/dev/null || true)"
fi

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

# measure_real NAME WHAT COMMAND...: as measure, with what the command gave
# as the last column: WHAT is "hunks" (the lines it printed), "patch" (the
# bytes of $scratch/patch) or "-"; into $table ($scratch/real unless set).
# With $times set, each run runs the command that many times (its output
# kept of the last) and the time is a run's share.
measure_real() {
  local name=$1 what=$2
  shift 2
  local i
  for i in $(seq "$runs"); do
    rm -f "$scratch/patch"
    if [ -n "${times:-}" ]; then
      /usr/bin/time -f '%e %M' -o "$scratch/time" sh -c 'n=$1; shift
        while [ "$n" -gt 1 ]; do "$@" > /dev/null; n=$((n - 1)); done; exec "$@"' sh "$times" "$@" \
        > "$scratch/out" 2>/dev/null || true
    else
      /usr/bin/time -f '%e %M' -o "$scratch/time" "$@" > "$scratch/out" 2>/dev/null || true
    fi
    tail -n 1 "$scratch/time"
  done | sort -n | sed -n "$(( (runs + 1) / 2 ))p" > "$scratch/median"
  read -r seconds rss < "$scratch/median"
  [ -n "${times:-}" ] && seconds=$(awk -v s="$seconds" -v n="$times" 'BEGIN { printf "%.4f", s / n }')
  local gave=-
  [ "$what" = hunks ] && gave=$(wc -l < "$scratch/out")
  [ "$what" = patch ] && gave=$( [ -s "$scratch/patch" ] && wc -c < "$scratch/patch" || echo none)
  printf '%s\t%s\t%s\t%s\n' "$name" "$seconds" "$rss" "$gave" | tee -a "${table:-$scratch/real}"
}

# timed_pairs KIND TITLE FOLDER PAIR...: each pair of FOLDER (NAME.1 and
# NAME.2) beside cat of both files, with the tools of tools_KIND, on all
# the processors and then on two (pin, which tools_KIND sees).
timed_pairs() {
  local kind=$1 title=$2 folder=$3
  shift 3
  echo "=== $title; load $(cut -d' ' -f1-3 /proc/loadavg)"
  local pair cpus
  for cpus in all 2; do
    local pin=()
    [ "$cpus" = 2 ] && pin=(taskset -c 0,1)
    for pair in "$@"; do
      local one=$folder/$pair.1 two=$folder/$pair.2 at="$pair, $cpus cpus"
      warm "$one" "$two"
      "tools_$kind" "$pair" "$at" "$one" "$two"
    done
  done
}

# A dense pair: --shifts, the substitutions also in the same-offset mode.
# Each timing runs the command several times (GNU time counts hundredths).
tools_dense() {
  local pair=$1 at=$2 one=$3 two=$4 times=20
  [ "$pair" = sub100 ] && times=5
  times=$times measure_real "$at, cat both" - "${pin[@]}" sh -c 'cat "$1" "$2" > /dev/null' sh "$one" "$two"
  times=$times measure_real "$at, --shifts" hunks "${pin[@]}" "$dd" --shifts "$one" "$two"
  if [ "$pair" = sub100 ]; then
    times=$times measure_real "$at, same-offset" hunks "${pin[@]}" "$dd" "$one" "$two"
  fi
}

# A real pair with each tool, one after the other in this run.
tools_real() {
  local at=$2 one=$3 two=$4
  measure_real "$at, cat both" - "${pin[@]}" sh -c 'cat "$1" "$2" > /dev/null' sh "$one" "$two"
  measure_real "$at, --shifts" hunks "${pin[@]}" "$dd" --shifts "$one" "$two"
  measure_real "$at, --shifts --merge 64" hunks "${pin[@]}" "$dd" --shifts --merge 64 "$one" "$two"
  measure_real "$at, xdelta3" patch "${pin[@]}" xdelta3 -e -f -s "$one" "$two" "$scratch/patch"
  measure_real "$at, zstd" patch "${pin[@]}" zstd -q -f --patch-from="$one" --long=31 "$two" -o "$scratch/patch"
}

timed_dense() {
  export table=$scratch/dense
  timed_pairs dense "dense pairs (name, seconds, peak RSS KiB, hunks)" "$dense" sub100 words wordsins tar
}
timed_real() {
  timed_pairs real "real pairs (name, seconds, peak RSS KiB, hunks or patch bytes)" "$real" esbuild typescript sqlite scattered ext4
}
export -f measure measure_real warm timed timed_pairs tools_dense tools_real timed_dense timed_real
export dd runs scratch real dense
# On a shared machine DUMPDIFF_BENCH_LOCK names a lock file that keeps two
# timed runs apart; not taken again when the caller (bench-dumpdiff.sh)
# holds it.
run_timed() {
  if [ -n "${DUMPDIFF_BENCH_LOCK:-}" ] && [ -z "${DUMPDIFF_BENCH_LOCKED:-}" ]; then
    flock "$DUMPDIFF_BENCH_LOCK" bash -c "$1"
  else
    bash -c "$1"
  fi
}
if [ -z "$real_only" ]; then
  run_timed timed
  run_timed timed_dense
fi
run_timed timed_real

# The real pairs as a table for the performance page, and the goals' ratios.
echo "=== real pairs"
awk -F'\t' '
  { split($1, key, ", "); at = key[1] ", " key[2]; tool = key[3]; t[at, tool] = $2; m[at, tool] = $3; g[at, tool] = $4
    if (!(at in seen)) { seen[at] = 1; order[++n] = at } }
  function fig(at, tool) { return sprintf("%.2f s, %.0f MiB", t[at, tool], m[at, tool] / 1024) }
  function ratio(a, b) { return b > 0 ? sprintf("%.1f", a / b) : "-" }
  END {
    print "| pair | hunks (--merge 64) | --shifts | --merge 64 | cat both | xdelta3 | zstd --patch-from --long=31 |"
    print "|---|---:|---:|---:|---:|---:|---:|"
    for (i = 1; i <= n; ++i) {
      at = order[i]
      printf "| %s | %s (%s) | %s | %s | %.3f s | %s | %s |\n", at, g[at, "--shifts"], g[at, "--shifts --merge 64"],
        fig(at, "--shifts"), fig(at, "--shifts --merge 64"), t[at, "cat both"], fig(at, "xdelta3"), fig(at, "zstd")
    }
    print ""
    for (i = 1; i <= n; ++i) {
      at = order[i]; s = t[at, "--shifts"]
      printf "%s: --shifts / cat = %s (goal for programs <= 10); xdelta3 / --shifts = %s (goal >= 10), memory %s x; zstd / --shifts = %s (goal >= 3), memory %s x (goal >= 4)\n",
        at, ratio(s, t[at, "cat both"]), ratio(t[at, "xdelta3"], s), ratio(m[at, "xdelta3"], m[at, "--shifts"]),
        ratio(t[at, "zstd"], s), ratio(m[at, "zstd"], m[at, "--shifts"])
    }
  }' "$scratch/real"
[ -n "$real_only" ] && exit 0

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

echo "=== dense pairs"
awk -F'\t' '
  { split($1, key, ", "); at = key[1] ", " key[2]; tool = key[3]; t[at, tool] = $2; m[at, tool] = $3; g[at, tool] = $4
    if (!(at in seen)) { seen[at] = 1; order[++n] = at } }
  function ratio(a, b) { return b > 0 ? sprintf("%.1f", a / b) : "-" }
  END {
    print "| pair | hunks | --shifts | same-offset | cat both |"
    print "|---|---:|---:|---:|---:|"
    for (i = 1; i <= n; ++i) {
      at = order[i]
      printf "| %s | %s | %.3f s, %.0f MiB | %s | %.3f s |\n", at, g[at, "--shifts"], t[at, "--shifts"], m[at, "--shifts"] / 1024,
        ((at, "same-offset") in t) ? sprintf("%.3f s", t[at, "same-offset"]) : "", t[at, "cat both"]
    }
    print ""
    for (i = 1; i <= n; ++i) {
      at = order[i]; s = t[at, "--shifts"]
      printf "%s: ", at
      if ((at, "same-offset") in t)
        printf "--shifts / same-offset = %s (goal <= 3); ", ratio(s, t[at, "same-offset"])
      printf "--shifts / cat = %s\n", ratio(s, t[at, "cat both"])
    }
  }' "$scratch/dense"
