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

}  // namespace dumpdiff
