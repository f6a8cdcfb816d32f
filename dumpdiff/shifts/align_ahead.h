// The shift-following comparison of two files with the driver's work
// spread over the threads, the list the same as Align()'s from one driver.
//
// Where differences lie close together, each hunk's end is the next
// search's start, so one driver cannot hand its searches out. Instead,
// comparisons are taken up ahead of it, each on a thread of its own, from
// places a stretch apart (in FILE1, at the shift last seen; any place
// will do). Each notes its state at every difference (AlignerState: where
// it is and its search's budget); a driver that comes to a state that one
// ahead has noted goes on exactly as that one did from there, so the
// hunks after that point are taken from it, and the driver behind stops.
// A comparison taken up in the middle soon falls in with the one from the
// start: its first hunks differ, but after a few its place and budget are
// the same.
//
// The driver from the start runs on the caller's thread with the threads
// that read (parallel_agree.h, dense_ahead.h); where nothing ahead falls
// in with the driver on the way, it goes on itself, so the hunks are
// always those of one driver, in order, on any thread count.
#pragma once

#include <cstdint>

#include "shifts/align_options.h"
#include "shifts/neighbour_join.h"
#include "source/byte_source.h"
#include "source/fault.h"

namespace dumpdiff {

// Whether AlignAhead() serves: files of known length on several threads,
// the whole list asked for, long enough for a few stretches.
bool AlignsAhead(ByteSource& first, ByteSource& second, const AlignOptions& options);

// What the work taken up ahead came to.
struct AheadCounts {
  std::uint64_t taken_up = 0;  // comparisons begun ahead
  std::uint64_t used = 0;      // of them, those whose hunks went into the list
  std::uint64_t drivers = 0;   // drivers on the caller's thread: the first, and one after each that gave up
};

// The comparison, its hunks handed over to `joiner` in order; the summary
// as the driver's (joiner.Finish() counts the hunks).
Outcome<AlignSummary> AlignAhead(ByteSource& first, ByteSource& second, const AlignOptions& options,
                                 NeighbourJoiner& joiner, AheadCounts* counts = nullptr);

}  // namespace dumpdiff
