#!/usr/bin/env bash
# Whether a dumpdiff build prints the same bytes as an earlier one on every
# pair of files that scripts/bench-dumpdiff.sh and scripts/bench-shifts.sh
# compare: for a change that must leave the output alone.
#
#   scripts/check-same-output.sh --record FILE DUMPDIFF [--quick]
#   scripts/check-same-output.sh --against FILE DUMPDIFF [--quick]
#
# Each pair runs in the mode its benchmark times it in (the same-offset
# pairs as they are, the shift pairs with --shifts and, cheap enough, as
# they are too; a few pairs also with the benchmarks' other options: a
# stream, --merge 8, --chunk-size 4093), each in three outputs (text,
# --json, --rows) on --threads 1, 2 and 15, with --no-progress and
# --color=never. --record writes one line per run to FILE: the pair, the
# mode, the output, the threads, the exit status, the SHA-256 of standard
# output and of standard error (streamed: the same-offset --rows of an
# insertion is millions of lines) and the arguments. It also notes the outputs that
# differ between thread counts, which a record does not forbid. --against
# runs the same, prints every run whose line differs from FILE's with the
# command that makes it, and a last line with the counts; it ends with 1
# when any differs (or is missing on one side), 2 on trouble.
#
# --quick: the benchmarks' --quick sizes (256 MiB, 64 MiB hard inputs),
# under a minute here; without it 2 GiB and 512 MiB, 12 to 15 minutes on
# the shared 15 cores (most of it in the --rows runs of the same-offset
# pairs that differ almost everywhere, 23 GB of output each), and 26 GiB
# of data beside the 3.3 GiB of --quick. The dense pairs of
# bench-shifts.sh (150 MB, the same for both sizes) run in both. A pair
# that a benchmark gains belongs in runs() below.
# The data are the benchmarks' own, made as they make them in the same
# folders under DUMPDIFF_BENCH_DATA (build/bench-data unless set) and
# shared with them. CHECK_SAME_OUTPUT_JOBS: runs at once (default 3).
# Nothing here is timed, so it takes no benchmark lock.
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
usage() {
  echo "usage: scripts/check-same-output.sh --record|--against FILE DUMPDIFF [--quick]" >&2
  exit 2
}
if [ $# -lt 3 ] || [ $# -gt 4 ]; then usage; fi
action=$1 record=$2 dd=$3
case "$action" in --record | --against) ;; *) usage ;; esac
quick=
if [ $# -eq 4 ]; then
  [ "$4" = --quick ] || usage
  quick=1
fi
command -v "$dd" >/dev/null || { echo "check-same-output: $dd is not a program" >&2; exit 2; }
dd=$(cd "$(dirname "$(command -v "$dd")")" && pwd)/$(basename "$dd")
if [ "$action" = --against ] && [ ! -f "$record" ]; then
  echo "check-same-output: no record $record" >&2
  exit 2
fi
record=$(cd "$(dirname "$record")" && pwd)/$(basename "$record")
jobs=${CHECK_SAME_OUTPUT_JOBS:-3}
if [ -n "$quick" ]; then size=$((256 << 20)); hard=$((64 << 20))
else size=$((2 << 30)); hard=$((512 << 20)); fi

# The data, as the benchmarks make them.
. "$repo/scripts/bench-data.sh"
data=${DUMPDIFF_BENCH_DATA:-$repo/build/bench-data}
pairs=$data/$size
small=$data/1m
shifts=$data/shifts-$size
dense=$data/shifts-dense
if ! pairs_set_ready "$pairs" "$size" || ! pairs_set_ready "$small" $((1 << 20)); then
  echo "=== building make_pairs"
  host=$repo/build/bench-dumpdiff
  cmake -S "$repo" -B "$host" -DDUMPVIEW_SANITIZE=OFF -DDUMPVIEW_BENCH=ON -DCMAKE_BUILD_TYPE=Release >/dev/null
  cmake --build "$host" -j 6 --target make_pairs >/dev/null
  make_pairs_set "$host/bench/dumpdiff/make_pairs" "$pairs" "$size"
  make_pairs_set "$host/bench/dumpdiff/make_pairs" "$small" $((1 << 20))
fi
make_shift_set "$repo" "$shifts" "$size" "$hard"
make_dense_set "$repo" "$dense" "$shifts/a64.bin"

# The runs: FOLDER MODE FILE1 FILE2, each in every output on every thread
# count. Mode "stream" reads FILE1 from standard input.
runs() {
  local f
  for f in same end every4k other; do
    echo "$pairs same-offset a.bin $f.bin"
    echo "$small same-offset a.bin $f.bin"
  done
  echo "$pairs stream a.bin same.bin"
  echo "$pairs stream a.bin end.bin"
  echo "$pairs merge8 a.bin other.bin"
  echo "$pairs chunk4093 a.bin end.bin"
  echo "$pairs chunk4093 a.bin every4k.bin"
  for f in same ins edits other; do
    echo "$shifts shifts a.bin $f.bin"
    echo "$shifts same-offset a.bin $f.bin"
  done
  for f in zeros records text cut; do
    echo "$shifts shifts $f.1 $f.same"
    echo "$shifts shifts $f.1 $f.2"
    echo "$shifts same-offset $f.1 $f.2"
  done
  echo "$shifts shifts a1m.bin ins1m.bin"
  echo "$shifts shifts a64.bin ins64.bin"
  echo "$shifts same-offset a64.bin ins64.bin"
  for f in sub100 words wordsins tar; do
    echo "$dense shifts $f.1 $f.2"
  done
  echo "$dense same-offset sub100.1 sub100.2"
}

# The SHA-256 of standard input: OpenSSL's when there is one (four times
# as fast here as sha256sum, which would take most of the full check).
if command -v openssl >/dev/null; then
  digest() { openssl dgst -sha256 | awk '{print $NF}'; }
else
  digest() { sha256sum | awk '{print $1}'; }
fi

# arguments MODE OUTPUT THREADS FILE1 FILE2: dumpdiff's command line.
arguments() {
  local mode=$1 output=$2 threads=$3 one=$4 two=$5
  local args=(--no-progress --color=never --threads "$threads")
  case "$mode" in
    shifts) args+=(--shifts) ;;
    merge8) args+=(--merge 8) ;;
    chunk4093) args+=(--chunk-size 4093) ;;
  esac
  case "$output" in
    json) args+=(--json) ;;
    rows) args+=(--rows) ;;
  esac
  [ "$mode" = stream ] && one=-
  echo "${args[*]} $one $two"
}

# run_one INDEX FOLDER MODE FILE1 FILE2 OUTPUT THREADS: one run's record
# line, into $scratch/INDEX.
run_one() {
  local index=$1 dir=$2 mode=$3 one=$4 two=$5 output=$6 threads=$7
  local in=/dev/null
  [ "$mode" = stream ] && in=$dir/$one
  local -a args
  read -r -a args <<< "$(arguments "$mode" "$output" "$threads" "$one" "$two")"
  local err=$scratch/$index.fifo
  mkfifo "$err"
  digest < "$err" > "$scratch/$index.err" &
  local hasher=$!
  local status
  set +e
  (cd "$dir" && LC_ALL=C exec "$dd" "${args[@]}") < "$in" 2> "$err" | digest > "$scratch/$index.out"
  status=${PIPESTATUS[0]}
  set -e
  wait "$hasher"
  rm -f "$err"
  local command="${args[*]}"
  [ "$mode" = stream ] && command+=" < $one"
  printf '%s/%s:%s\t%s\t%s\t%s\t%s\t%s\t%s\t%s\n' "$(basename "$dir")" "$one" "$two" "$mode" "$output" "$threads" \
    "$status" "$(cat "$scratch/$index.out")" "$(cat "$scratch/$index.err")" "$command" > "$scratch/$index"
  rm -f "$scratch/$index.out" "$scratch/$index.err"
}

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
export -f run_one arguments digest
export dd scratch

echo "=== running $dd ($("$dd" --version 2>&1 | head -n1)), $jobs at a time"
started=$SECONDS
index=0
runs | while read -r dir mode one two; do
  for output in text json rows; do
    for threads in 1 2 15; do
      index=$((index + 1))
      printf '%05d %s %s %s %s %s %s\n' "$index" "$dir" "$mode" "$one" "$two" "$output" "$threads"
    done
  done
done | xargs -P "$jobs" -L 1 bash -c 'run_one "$@"' run_one
total=$(find "$scratch" -name '[0-9]*' -type f | wc -l)
header="# dumpdiff's output on the benchmarks' pairs: pair, mode, output, threads, status, SHA-256 of stdout and of stderr, arguments
# sizes $size and $hard"
{ echo "$header"; find "$scratch" -name '[0-9]*' -type f | sort | xargs cat; } > "$scratch/now"
echo "$total runs in $((SECONDS - started)) s"

# The outputs that change with the thread count (not a fault of the build).
awk -F'\t' '!/^#/ { key = $1 "\t" $2 "\t" $3; value = $5 " " $6 " " $7
    if (key in seen && seen[key] != value) varies[key] = 1; seen[key] = value }
  END { for (k in varies) print "differs between thread counts: " k }' "$scratch/now" | tr '\t' ' ' | sort

if [ "$action" = --record ]; then
  cp "$scratch/now" "$record"
  echo "recorded in $record"
  exit 0
fi

# --against: every run whose line is not the record's, with its command.
awk -F'\t' -v dd="$dd" -v data="$data" '
  /^#/ { next }
  { key = $1 "\t" $2 "\t" $3 "\t" $4; value = "status " $5 ", stdout " $6 ", stderr " $7 }
  FNR == NR { old[key] = value; next }
  { now[key] = value; ++runs
    if (!(key in old)) { ++extra; print "not in the record: " key; next }
    if (old[key] != value) {
      ++differ
      print "differs: " key
      print "  was " old[key]
      print "  now " value
      folder = $1; sub(/\/[^\/]*$/, "", folder)
      print "  (cd " data "/" folder " && " dd " " $8 ")"
    } }
  END {
    for (k in old) if (!(k in now)) { ++missing; print "missing from this run: " k }
    printf "%d runs: %d the same, %d differ, %d not in the record, %d missing\n",
      runs, runs - differ - extra, differ, extra, missing
    exit (differ + extra + missing > 0) }' "$record" "$scratch/now" | tr '\t' ' ' || status=$?
[ "${status:-0}" -eq 0 ] || exit 1
