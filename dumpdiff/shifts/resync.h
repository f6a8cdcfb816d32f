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
// deletion must undo where the run ends); else the earlier.
bool Better(const Resync& c, const Resync& b);

// The step (bytes past base in each file) up to which a search goes on
// after its best find so far: by then it has seen every cheaper find, and,
// after a short agreement, one that would outlast it.
std::uint64_t SearchLimit(const Resync& best, const std::uint64_t base[2]);

// How far past that a search looks, by anchors only, for a place that
// outlasts a short agreement further off in one file (kOutlastFactor times
// its cost, within `budget` steps); 0 after a solid one.
std::uint64_t OutlastLimit(const Resync& best, std::uint64_t budget);

}  // namespace dumpdiff
