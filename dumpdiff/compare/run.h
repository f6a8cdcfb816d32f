// What the same-offset comparison finds: runs of differing bytes, and the
// 16-byte lines that hold them.
#pragma once

#include <cstdint>

namespace dumpdiff {

// Bytes first..last (both included) differ; `count` of them do, which is
// last - first + 1 unless runs were merged. A tail run covers the bytes that
// only the longer source has.
struct Run {
  std::uint64_t first = 0;
  std::uint64_t last = 0;
  std::uint64_t count = 0;
  int only_in = 0;  // 0: a difference; 1 or 2: bytes only in that source
};

// A 16-byte line of the common length that holds at least one difference.
// Bit i of `present` says that cell i lies inside the common length; bit i
// of `differs` that its bytes differ.
struct Row {
  std::uint64_t offset = 0;  // a multiple of 16
  unsigned char first[16] = {};
  unsigned char second[16] = {};
  std::uint16_t present = 0;
  std::uint16_t differs = 0;
};

}  // namespace dumpdiff
