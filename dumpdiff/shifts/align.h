// The shift-following comparison: how FILE2 differs from FILE1 as an ordered
// list of hunks (bytes changed, inserted or deleted), found in bounded
// memory however long the files are.
//
// The files are read in order into a window of each. While they agree they
// are compared block by block with the fast equality test. Where they stop
// agreeing, the aligner looks for the nearest place where they agree again
// for at least kMinimumAgreement bytes (solid: kSolidAgreement bytes, or to
// the end of both):
//   - first the places within kTryReach bytes of each file, one by one
//     (a few bytes overwritten, inserted or deleted);
//   - then a search: every position of the first kNearReach bytes is
//     fingerprinted, so that a short insertion, deletion or substitution is
//     found at its least cost exactly; the content-defined anchors among
//     them (a rolling hash whose top bits are zero) are noted too, and
//     further on only the far anchors (more top bits zero) are, matched
//     through a bounded table. Every match is verified byte for byte,
//     extended backwards to the exact start of its agreement and weighed
//     by its cost; a short agreement gives way to one that outlasts it.
// The bytes in between form one hunk; a short one is refined into the
// hunks of a shortest edit script. Of files on several threads, where the
// driver is slow, work is taken up ahead of it too (align_ahead.h), with
// the same hunks. The values that shape the hunks are in
// shape.h, those that only change the speed in speed.h; the driver's map
// of its phases opens align.cpp. The words of this folder (solid, outlast,
// hay and needle, judge, settle, tie, ...) are defined in its README.md.
#pragma once

#include "shifts/align_options.h"
#include "source/byte_source.h"
#include "source/fault.h"

namespace dumpdiff {

// Compares the two sources. A fault of either ends the comparison; then no
// summary comes back, whatever had been handed over before.
Outcome<AlignSummary> Align(ByteSource& first, ByteSource& second, const AlignOptions& options,
                            HunkSink& sink);

}  // namespace dumpdiff
