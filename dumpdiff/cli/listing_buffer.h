// Standard output of a listing (the run lines of the same-offset report, the
// hunk lines of --shifts), gathered and written out in big writes around the
// progress line.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

#include "cli/progress.h"

namespace dumpdiff {

// Standard output gathered in a large buffer that goes out in big writes;
// the progress line, where it shares the terminal, is erased first. Both
// modes' sinks print through one.
class ListingBuffer {
 public:
  explicit ListingBuffer(Progress& progress);
  ~ListingBuffer();  // writes out what is left

  std::string& text() { return buffer_; }
  // After each line: writes out once enough has gathered.
  void LineDone();
  // On the comparison's progress: a person reading the terminal sees the lines as
  // they are found, not when 64 KiB have gathered.
  void Progressed(std::uint64_t done);
  void Flush();

 private:
  Progress& progress_;
  bool share_terminal_;
  bool out_is_terminal_;
  std::string buffer_;
  std::chrono::steady_clock::time_point last_flush_;
};

}  // namespace dumpdiff
