# shellcheck shell=bash
# The data files of dumpdiff's benchmarks, shared by scripts/bench-dumpdiff.sh,
# scripts/bench-shifts.sh and scripts/check-same-output.sh (sourced, not run).
# Each folder holds a stamp that names what made it; a folder whose stamp
# matches is used as it is, any other is made again. A lock in the data
# folder keeps two scripts from making the same folder at once.

# pairs_set_ready DIR BYTES: whether DIR holds make_pairs_set's files.
pairs_set_ready() {
  [ "$(cat "$1/stamp" 2>/dev/null)" = "make_pairs 1 $2" ]
}

# make_pairs_set MAKE_PAIRS DIR BYTES: the five files of
# bench/dumpdiff/make_pairs.cpp, BYTES each, in DIR.
make_pairs_set() {
  local make_pairs=$1 dir=$2 bytes=$3
  pairs_set_ready "$dir" "$bytes" && return 0
  mkdir -p "$dir"
  (
    flock 9
    pairs_set_ready "$dir" "$bytes" && exit 0
    rm -f "$dir/stamp" "$dir"/*.bin
    local free
    free=$(df -B1 --output=avail "$dir" | tail -n1)
    if [ "$free" -lt $((bytes * 5 + (1 << 30))) ]; then
      echo "bench data: $dir needs $((bytes * 5 >> 20)) MiB free, has $((free >> 20)) MiB" >&2
      exit 2
    fi
    echo "making $dir ($((bytes >> 20)) MiB each)"
    "$make_pairs" "$dir" "$bytes"
    echo "make_pairs 1 $bytes" > "$dir/stamp"
  ) 9> "$dir.lock"
}

# make_stamped DIR STAMP COMMAND...: COMMAND, which makes DIR, unless DIR's
# stamp is STAMP already; under DIR's lock.
make_stamped() {
  local dir=$1 stamp=$2
  shift 2
  [ "$(cat "$dir/stamp" 2>/dev/null)" = "$stamp" ] && return 0
  mkdir -p "$(dirname "$dir")"
  (
    flock 9
    [ "$(cat "$dir/stamp" 2>/dev/null)" = "$stamp" ] && exit 0
    echo "=== making $dir"
    rm -rf "$dir"
    "$@"
    echo "$stamp" > "$dir/stamp"
  ) 9> "$dir.lock"
}

# make_shift_set REPO DIR SIZE HARD: the files of
# bench/dumpdiff/make_shift_pairs.py (SIZE bytes, HARD for the hard inputs)
# and the 64 MiB and 1 MiB pairs with one insertion, in DIR.
make_shift_set() {
  make_stamped "$2" "make_shift_pairs 1 $3 $4" shift_set_files "$@"
}
shift_set_files() {
  local repo=$1 dir=$2 size=$3 hard=$4
  python3 "$repo/bench/dumpdiff/make_shift_pairs.py" "$dir" "$size" "$hard"
  head -c $((64 << 20)) "$dir/a.bin" > "$dir/a64.bin"
  { head -c 1000 "$dir/a64.bin"; printf 'X'; tail -c +1001 "$dir/a64.bin"; } > "$dir/ins64.bin"
  head -c $((1 << 20)) "$dir/a.bin" > "$dir/a1m.bin"
  { head -c 1000 "$dir/a1m.bin"; printf 'X'; tail -c +1001 "$dir/a1m.bin"; } > "$dir/ins1m.bin"
}

# make_dense_set REPO DIR A64: the pairs of make_shift_pairs.py --dense in
# DIR, from A64 (a shift set's a64.bin, the same in every set, so one DIR
# serves all).
make_dense_set() {
  make_stamped "$2" "make_shift_pairs dense 1" python3 "$1/bench/dumpdiff/make_shift_pairs.py" --dense "$2" "$3"
}
