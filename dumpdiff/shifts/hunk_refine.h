// A short changed stretch split into the hunks of a shortest edit script,
// so that edits closer together than the minimum agreement still come out
// at their least cost. Refines() is the rule for which stretches are split,
// for the driver and for the differences judged ahead alike.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "compare/hunk.h"
#include "shifts/shape.h"

namespace dumpdiff {

// The hunks that turn first[0..first_length) into second[0..second_length)
// at the least edit cost (each hunk costs its longer side), with FILE1's
// stretch at `first_offset` and FILE2's at `second_offset`. Where several
// scripts cost the same, the one with fewer, longer hunks is not sought:
// equal bytes are kept wherever the cost allows.
// Whether a changed stretch of these lengths is split by RefineHunk(), else
// handed over whole: both sides hold bytes, and their lengths multiply to
// at most kRefineCells (shape.h).
inline bool Refines(std::uint64_t first_length, std::uint64_t second_length) {
  return first_length > 0 && second_length > 0 && first_length * second_length <= kRefineCells;
}

std::vector<Hunk> RefineHunk(const unsigned char* first, std::size_t first_length,
                             std::uint64_t first_offset, const unsigned char* second,
                             std::size_t second_length, std::uint64_t second_offset);

}  // namespace dumpdiff
