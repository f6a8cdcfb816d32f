// The agreeing stretch of two files that are read at any offset, read and
// compared by the threads at once: each thread reads a piece of both files
// into buffers of its own and compares them there while they are in its
// cache, as the same-offset scan does; the windows then only move on.
#pragma once

#include <cstdint>

#include "shifts/file_pair.h"
#include "source/fault.h"

namespace dumpdiff {

class ParallelAgreement {
 public:
  // The next stretch from at[0] and at[1]: `span` bytes of each file read
  // (0: a file is at its end, nothing to read), of which the first `same`
  // agree.
  struct Stretch {
    std::uint64_t span = 0;
    std::uint64_t same = 0;
  };
  // Needs files.pool(). After a difference the files may soon differ
  // again: the stretch starts small, in a piece for each thread, and
  // doubles while they agree, up to kMostParallelReads reads a thread.
  Outcome<Stretch> Next(FilePair& files, const std::uint64_t at[2]);
  // After a long agreement the files are likely to agree for longer: the
  // next stretch starts larger.
  void AfterLongAgreement() { growth_ = growth_ > 2u ? growth_ : 2u; }

 private:
  unsigned growth_ = 0;  // the next stretch is 2^this pieces
};

}  // namespace dumpdiff
