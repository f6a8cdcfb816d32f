// What every list of hunks must be, whatever the files: the checker used by
// the aligner's tests and its fuzz target.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "shifts/align.h"

namespace dumpdiff {
inline bool operator==(const Hunk& x, const Hunk& y) {
  return x.first_offset == y.first_offset && x.first_length == y.first_length &&
         x.second_offset == y.second_offset && x.second_length == y.second_length;
}
inline bool operator!=(const Hunk& x, const Hunk& y) { return !(x == y); }
}  // namespace dumpdiff

namespace dumpdiff_test {

// Receives the hunks into a vector.
class HunkList final : public dumpdiff::HunkSink {
 public:
  void OnHunk(const dumpdiff::Hunk& hunk, const dumpdiff::HunkContext*,
              const dumpdiff::HunkContext*) override {
    hunks.push_back(hunk);
  }
  std::vector<dumpdiff::Hunk> hunks;
};

// Empty when the hunks tile both files in order (each stretch between two
// hunks, and before the first and after the last, is at least one byte
// long, except at the files' ends, equal in length and in bytes in both),
// no hunk is empty, and applying them to `first` gives `second`. Otherwise
// what is wrong. `complete` false: the list may stop early (--max), so the
// part after the last hunk is not checked.
std::string CheckHunks(const std::string& first, const std::string& second,
                       const std::vector<dumpdiff::Hunk>& hunks, bool complete = true);

// Inserted plus deleted bytes plus the longer side of each changed hunk.
std::uint64_t EditCost(const std::vector<dumpdiff::Hunk>& hunks);

std::string DescribeHunks(const std::vector<dumpdiff::Hunk>& hunks);

}  // namespace dumpdiff_test
