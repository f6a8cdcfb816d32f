// What the shift-following comparison finds: hunks of bytes changed,
// inserted or deleted.
#pragma once

#include <cstdint>

namespace dumpdiff {

enum class HunkKind { changed, inserted, deleted };

// FILE1's bytes [first_offset, first_offset + first_length) are replaced by
// FILE2's [second_offset, second_offset + second_length). An inserted hunk
// has first_length 0 (first_offset is where in FILE1 the bytes stand
// before); a deleted one second_length 0.
struct Hunk {
  std::uint64_t first_offset = 0;
  std::uint64_t first_length = 0;
  std::uint64_t second_offset = 0;
  std::uint64_t second_length = 0;
  HunkKind kind() const {
    if (first_length == 0) return HunkKind::inserted;
    if (second_length == 0) return HunkKind::deleted;
    return HunkKind::changed;
  }
};

}  // namespace dumpdiff
