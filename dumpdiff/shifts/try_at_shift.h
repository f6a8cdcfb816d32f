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

// The first place within kShiftReach where the files agree again at the
// shift of at[0] and at[1] for kMinimumAgreement bytes, p bytes on, when:
// - no other diagonal agrees for kMinimumAgreement bytes from a place that
//   costs p or less (one as cheap or cheaper);
// - when the agreement there is short (not solid), no place outlasts it
//   (Better()) within the search's limit (SearchLimit() and OutlastLimit()
//   with `outlast_budget`): such a place agrees over the kMinimumAgreement
//   + 1 bytes that end where the agreement at the shift ends, in one file,
//   at another shift in the other, and those bytes are not found there;
// - no place of TryNearby() could be solid.
// Else nothing, and the caller tries the others. The windows must hold
// kTryReach + kSolidAgreement bytes from `at` in memory, as for TryNearby().
std::optional<Resync> TryAtShift(FilePair& files, const std::uint64_t at[2], std::uint64_t outlast_budget);

}  // namespace dumpdiff
