// Two places to go on of one cost that both agree for kSolidAgreement bytes,
// on different diagonals: which agrees longer decides (Better()). In a run
// of one value a write and an insertion both agree as long at first; only
// further on does the run end for one of them.
#pragma once

#include <optional>

#include "shifts/file_pair.h"
#include "shifts/resync.h"
#include "source/fault.h"

namespace dumpdiff {

// When c and b tie so, measures how far each agrees (Resync::reach), up to
// one part in kTieReachShare of the window; else leaves them as they are.
[[nodiscard]] std::optional<Fault> MeasureTie(FilePair& files, Resync& c, Resync& b);

// Once Better() has chosen `winner` over `loser`: notes on the winner that
// it won by keeping the shift where nothing measured told them apart.
void NoteTie(Resync& winner, const Resync& loser);

// A place kept on a tie (a write into a long run, or an insertion into
// one) shows which it was only where the run ends: there an insertion into
// the run needs a hunk of its length that moves the shift by as much.
// Given the hunk closed on the tie (from `start` to `end`, in both files)
// and a later one that moves the shift by `moved` (FILE2's bytes less
// FILE1's), the hunk that would have gone to the new shift at once: its
// end in each file, as close to the old hunk's end as it can be. The files
// must then agree from there on the new shift up to the later hunk's end
// (the caller checks), and the two hunks are one.
struct ShiftedEnd {
  std::uint64_t i = 0, j = 0;
};
ShiftedEnd ShiftedAtOnce(const std::uint64_t start[2], const std::uint64_t end[2], std::int64_t moved);

}  // namespace dumpdiff
