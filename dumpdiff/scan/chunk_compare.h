// The work of one chunk: the runs of differing bytes of two equal-length
// blocks, and the 16-byte lines that hold them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "compare/run.h"

namespace dumpdiff {

// Appends to `runs` the runs of differing bytes of first[0..length) and
// second[0..length), whose byte 0 lies at file offset `base`. Equal stretches
// are skipped a block of words at a time; only unequal blocks are looked at
// byte by byte. A run that ends where the vector's last run ended one byte
// before `base` continues it.
void FindRuns(const unsigned char* first, const unsigned char* second, std::size_t length,
              std::uint64_t base, std::vector<Run>& runs);

// Appends to `rows` one row for each 16-byte line that the runs touch, with
// the cells that lie inside [base, base + length) filled in and marked
// present. A line cut by the block's edge comes out partial, and whether or
// not it differs here; the caller joins it with the part from the
// neighbouring block and drops it if no part differs.
void MakeRows(const unsigned char* first, const unsigned char* second, std::size_t length,
              std::uint64_t base, const std::vector<Run>& runs, std::vector<Row>& rows);

}  // namespace dumpdiff
