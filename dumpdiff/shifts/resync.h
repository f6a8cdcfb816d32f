// A place where the two files agree again after a hunk, found by the
// nearby tries or by the search: how it is made, whether it is solid, which
// of two is the better place to go on, and how far a search goes on past
// its best so far. Plain values, nothing read.
#pragma once

#include <cstdint>

namespace dumpdiff {

// FILE1's offset i and FILE2's j, where the files agree for `agree` bytes.
struct Resync {
  std::uint64_t i = 0;
  std::uint64_t j = 0;
  std::uint64_t agree = 0;
  // The agreement is long enough (kSolidAgreement) or runs to the end of
  // both files: the files go on together from here.
  bool solid = false;
  // The longer side of the hunk it closes: its edit cost.
  std::uint64_t cost = 0;
  // How far the files agree from here, measured further only to settle a
  // tie between two solid places (tie.h); 0 until then.
  std::uint64_t reach = 0;
  // The place is on the diagonal of the hunk's start: the files go on at
  // the shift they had before it.
  bool keeps_shift = false;
  // It keeps the shift only by the tie rule (Better()): a place on another
  // diagonal was as cheap and agreed as far as measured (NoteTie()).
  bool kept_on_tie = false;
};

// The one way a place to resume is made: at FILE1's i and FILE2's j, after a
// hunk that starts at base[0] and base[1], agreeing for `agree` bytes, which
// run to the end of both files when `to_both_ends`.
Resync MakeResync(std::uint64_t i, std::uint64_t j, std::uint64_t agree, bool to_both_ends,
                  const std::uint64_t base[2]);

// Whether candidate c is a better place to go on than b: one that outlasts
// a short agreement on another diagonal wins; else the cheaper; of one
// cost, the one that agrees longer where both were measured (tie.h: in a
// run of one value a write is a change in place, not an insertion that a
// deletion must undo where the run ends); where both agree as far as that
// measure goes, the one that keeps the shift (nothing in reach says the
// shift changed: a write into a run longer than the measure); else the
// earlier.
bool Better(const Resync& c, const Resync& b);

// The step (bytes past base in each file) up to which a search goes on
// after its best find so far: by then it has seen every cheaper find, and,
// after a short agreement, one that would outlast it.
std::uint64_t SearchLimit(const Resync& best, const std::uint64_t base[2]);

// How far past that a search looks, by anchors only, for a place that
// outlasts a short agreement further off in one file (kOutlastFactor times
// its cost, within `budget` steps); 0 after a solid one.
std::uint64_t OutlastLimit(const Resync& best, std::uint64_t budget);

// Where a place x that outlasts a short agreement `best` (Better()) must
// show itself, for a search from `base` that ends at step `limit`: x
// agrees over the kMinimumAgreement + 1 bytes of file s that end where
// best's agreement ends (from `needle` on), at a shift that puts the other
// file further on than best does (for s = 0, or the other way round for
// s = 1: every such x is one of the two), and the search sees x only if
// those bytes start in the other file within [from, end -
// kMinimumAgreement - 1]. Where neither file's bytes occur in the other's
// [from, end), no place the search could find outlasts best.
struct OutlastHay {
  std::uint64_t needle = 0;  // in file s
  std::uint64_t from = 0, end = 0;  // in the other file
};
OutlastHay OutlastHayOf(const Resync& best, int s, std::uint64_t limit, const std::uint64_t base[2]);

}  // namespace dumpdiff
