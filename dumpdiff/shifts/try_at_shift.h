// Dense differences (a compiled program, whose pointers change with the
// code they point into): after a difference the files mostly agree again
// at the same shift a few bytes on. That place is taken here without a
// search when the search could not choose another.
#pragma once

#include <cstdint>
#include <optional>

#include "shifts/file_pair.h"
#include "shifts/resync.h"

namespace dumpdiff {

// What the bytes from a difference say about closing it at its shift: the
// judgement of JudgeAtShift(), of the bytes alone, so that it can be made
// ahead of the driver (dense_ahead.h) and taken later, when the search's
// budget is known (TakesAtShift()).
struct AtShift {
  // A place that the search could not but choose, unless a place that
  // outlasts its agreement lies within the search's reach (below).
  bool found = false;
  std::uint64_t p = 0;      // the place: p bytes on in both files
  std::uint64_t agree = 0;  // how long the files agree there, up to kSolidAgreement
  bool solid = false;
  // Of a short agreement: the shortest stretch of the other file (from
  // where the look below starts) that holds its last kMinimumAgreement + 1
  // bytes at another shift; one more than the bytes looked at, where none
  // did.
  std::uint64_t outlast_seen = 0;
};

// How the files end, as far as the windows know: whether both have been
// read to their ends, and then the diagonal (FILE2's remaining length less
// FILE1's) on which they end together, from the difference.
struct EndsSeen {
  bool both_ended = false;
  std::int64_t ends_on = 0;
};

// Judges the difference at first[0] and second[0], with `avail` bytes of
// both from there, for a search with `outlast_budget` (OutlastLimit()): the
// first place within kShiftReach where the files agree again at this shift
// for kMinimumAgreement bytes, p bytes on, is found when
// - no other diagonal agrees for kMinimumAgreement bytes from a place that
//   costs p or less (one as cheap or cheaper);
// - no place of TryNearby() could be solid;
// and when the agreement there is short (not solid), outlast_seen says
// whether a place outlasts it (Better()) within the search's limit: such a
// place agrees over the kMinimumAgreement + 1 bytes that end where the
// agreement at the shift ends, in one file, at another shift in the other.
AtShift JudgeAtShift(const unsigned char* first, const unsigned char* second, std::uint64_t avail,
                     const EndsSeen& ends, std::uint64_t outlast_budget);

// Whether `judged` is the place to take for a search with `outlast_budget`:
// found, and solid or with no place seen that outlasts it within that
// search's limit.
bool TakesAtShift(const AtShift& judged, std::uint64_t outlast_budget);

// The place to resume at after the difference at `at`, when JudgeAtShift()
// of the windows' bytes takes it; else nothing, and the caller tries the
// others. The windows must hold kTryReach + kSolidAgreement bytes from `at`
// in memory, as for TryNearby().
std::optional<Resync> TryAtShift(FilePair& files, const std::uint64_t at[2], std::uint64_t outlast_budget);

}  // namespace dumpdiff
