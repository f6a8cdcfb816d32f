// The agreeing stretch of two files that are read at any offset, read and
// compared by the threads at once: each thread reads a piece of both files
// into buffers of its own and compares them there while they are in its
// cache, as the same-offset scan does; the windows then only move on.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "shifts/file_pair.h"
#include "source/fault.h"

namespace dumpdiff {

class ParallelAgreement {
 public:
  // The next stretch from at[0] and at[1]: `span` bytes of each file read
  // (0: a file is at its end, nothing to read), of which the first `same`
  // agree.
  struct ReadAgreement {
    std::uint64_t span = 0;
    std::uint64_t same = 0;
  };
  // Needs files.pool(). The stretch is kMostParallelReads reads a thread,
  // handed out in pieces in the files' order; once a piece differs, the
  // pieces after it are not read. After a difference the files may soon
  // differ again: the pieces start small, at kFirstParallelPiece, and
  // double each round of one piece a thread, up to a read.
  Outcome<ReadAgreement> Next(FilePair& files, const std::uint64_t at[2]);
  // After a long agreement the files are likely to agree for longer: the
  // next stretch starts in larger pieces.
  void AfterLongAgreement() { growth_ = growth_ > 2u ? growth_ : 2u; }

 private:
  // Cuts [0, n) into pieces for `threads` threads of at most `largest`
  // bytes, from growth_ on.
  void Cut(std::uint64_t n, std::uint64_t threads, std::uint64_t largest);

  unsigned growth_ = 0;  // the first pieces are kFirstParallelPiece << this
  // The job's pieces: where each starts (and the stretch's end), how many of
  // its bytes agree, and the fault of its read.
  std::vector<std::uint64_t> starts_;
  std::vector<std::uint64_t> same_;
  std::vector<std::optional<Fault>> faults_;
};

}  // namespace dumpdiff
