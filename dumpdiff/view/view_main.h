// The view's entry point, which the command line calls for --view: the one
// header of the view that the command line includes. Its key table comes
// with it, for --help.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "view/keys.h"

namespace dumpdiff {

struct ViewRequest {
  std::string names[2];
  bool shifts = false;          // start in the aligned mode
  bool merge_given = false;
  std::uint64_t merge_gap = 0;
  bool cp932 = false;           // --charset cp932
  unsigned threads = 0;         // 0: one per processor
  std::size_t window = 0;       // the aligner's look-ahead; 0: its default
};

// Opens the files and shows them until the user quits. Returns the exit
// status: 0, or 2 on trouble, which it has written to standard error.
int RunView(const ViewRequest& request);

}  // namespace dumpdiff
