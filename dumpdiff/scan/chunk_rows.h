// The 16-byte lines that hold the runs of one chunk, for the rows view.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "compare/run.h"

namespace dumpdiff {

// Appends to `rows` one row for each 16-byte line that the runs touch, with
// the cells that lie inside [base, base + length) filled in and marked
// present. A line cut by the block's edge comes out partial, and whether or
// not it differs here; the caller joins it with the part from the
// neighbouring block and drops it if no part differs.
void MakeRows(const unsigned char* first, const unsigned char* second, std::size_t length,
              std::uint64_t base, const std::vector<Run>& runs, std::vector<Row>& rows);

}  // namespace dumpdiff
