// The check that a hunk held on a tie (a place kept at its shift in a long
// run) and the next hunk are one: the files agree at the next hunk's new
// shift all the way from the held hunk. The stretch may lie far behind the
// windows; a stream's bytes there are known all the same: those of the held
// hunk were kept, and after it the files agreed at the held shift, so each
// file's bytes are the other's there.
#pragma once

#include <cstdint>
#include <vector>

#include "shifts/file_pair.h"
#include "source/fault.h"

namespace dumpdiff {

// What the driver knows of the files since the hunk it holds.
struct TieStretch {
  std::uint64_t start[2] = {0, 0};   // the held hunk's start in each file
  std::uint64_t end[2] = {0, 0};     // its end: from here the files agree at its shift,
  std::uint64_t agreed[2] = {0, 0};  // up to here (where the next hunk starts)
  // A stream's bytes of the held hunk, [start, end) (at most kMostTieKept):
  // empty for a file, which is read again.
  std::vector<unsigned char> kept[2];
  // A stream's tail, [tail_from, tail_from + its size), kept before the
  // stream is read to its end, when it closes the held hunk (at most
  // kMostTieKept).
  std::uint64_t tail_from[2] = {0, 0};
  std::vector<unsigned char> tail[2];
};

// Keeps the held hunk's bytes of each stream (which its window holds while
// the hunk is closed).
[[nodiscard]] std::optional<Fault> KeepTieBytes(FilePair& files, TieStretch& stretch);

// Where the other file has ended: keeps file s's tail from `from` when it
// is a stream's of at most kMostTieKept bytes (reading it into the window
// first), before the caller reads the stream to its end.
[[nodiscard]] std::optional<Fault> KeepTieTail(FilePair& files, TieStretch& stretch, int s, std::uint64_t from);

// Whether FILE1 from i and FILE2 from j agree for `length` bytes, within
// [stretch.start, the windows' ends); false too where a byte is out of
// reach (both files streams whose windows no longer hold it).
Outcome<bool> AgreesAfterTie(FilePair& files, const TieStretch& stretch, std::uint64_t i, std::uint64_t j,
                             std::uint64_t length);

}  // namespace dumpdiff
