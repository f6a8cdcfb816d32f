// The first look after the files stop agreeing: the common case of a few
// bytes overwritten, inserted or deleted, found without a search.
#pragma once

#include <cstdint>
#include <optional>

#include "shifts/file_pair.h"
#include "shifts/resync.h"

namespace dumpdiff {

// Every place where each file is at most kTryReach bytes past at[0] and
// at[1] is tried, cheapest first (of one cost, an insertion or a deletion
// before a change); of the solid ones of the lowest cost the best (Better(),
// which in a run of one value measures further) is returned. The windows must hold kTryReach + kSolidAgreement bytes from
// `at` (or to the files' ends) in memory.
Outcome<std::optional<Resync>> TryNearby(FilePair& files, const std::uint64_t at[2]);

}  // namespace dumpdiff
