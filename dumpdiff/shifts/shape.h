// The values that shape the hunks of the shift-following comparison: change
// one and the hunks that come out change with it. (The values that only
// change how fast they are found are in speed.h.)
#pragma once

#include <cstddef>
#include <cstdint>

namespace dumpdiff {

// ---- Agreement: where a hunk may end --------------------------------------

// A changed hunk ends only where the files agree again for this many bytes
// (or to the end of both), so that unrelated bytes give one long hunk and
// not a hunk at every chance agreement. Also the length of the fingerprinted
// grams.
constexpr std::size_t kMinimumAgreement = 32;

// A place where the files agree again for this long (or to the end of
// both) is solid: taken as where they go on together. A shorter agreement
// may be a chance one, and the search looks a little further for a place
// that outlasts it.
constexpr std::size_t kSolidAgreement = 64 * 1024;

// ---- Reaches: how far each way of looking goes ----------------------------

// Places this close (each file at most this many bytes on) are tried one by
// one before any search.
constexpr std::uint64_t kTryReach = 8;

// Past the near reach, the search also compares the files at the shift
// where they last agreed, once every this many steps, by the fingerprint of
// the gram that ends there: a write into a run of one value (where there
// are no anchors) then ends where the files agree again. An agreement at
// the shift at least this long (extended back to its start) is always seen.
constexpr std::uint64_t kShiftSample = 1024;

// After a short agreement, the search looks for a place that outlasts it up
// to this many times the hunk's cost on (by anchors only), within a budget
// that grows by one part in kOutlastShare of the bytes passed, up to a
// window's worth: a block removed from among records alike (a tar's member)
// is found, while files that differ every few bytes everywhere, which have
// no such place, pay little for the look.
constexpr std::uint64_t kOutlastFactor = 16;
constexpr std::uint64_t kOutlastShare = 16;

// Two solid places of one cost on different diagonals: the one that agrees
// longer wins, measured up to one part in kTieReachShare of the window
// (which a stream's window always has room to read ahead: its quarter of
// slack); where both agree as far, the one that keeps the shift, then the
// earlier.
constexpr std::uint64_t kTieReachShare = 4;

// A hunk kept at its shift on such a tie waits for the next: where that one
// moves the shift and the files agree at the new shift from the first
// one's start, the two are one (an insertion into a long run). Only for a
// held hunk of at most this many bytes in each file, whose bytes a stream
// keeps for the check.
constexpr std::uint64_t kMostTieKept = 64 * 1024;

// Every position this far from where the files stopped agreeing is
// fingerprinted; beyond it only the far anchors are.
constexpr std::size_t kNearReach = 8 * 1024;

// Anchors lie about kAnchorSpacing bytes apart, but a stretch may have none
// for a few times that: this far past a first find beyond the near reach, a
// cheaper one may still turn up.
constexpr std::size_t kFarSlack = 16 * 1024;

// An inserted or deleted block up to about this length is found: 16 MiB at
// the default window, with room to spare. Of a file only the front of the
// window is held in memory (the rest is read again where it is needed), of
// a stream all of it: its memory is then one and a quarter times this per
// stream, plus the read blocks and the fingerprint tables.
constexpr std::size_t kDefaultWindow = 18 * 1024 * 1024;
constexpr std::size_t kSmallestWindow = 64 * 1024;
constexpr std::size_t kLargestWindow = std::size_t{1} << 30;

// Bytes kept before the current offset, for the rows view's lines of a
// hunk's start; and the 16-byte lines of each file that the rows view shows
// from the line that holds a hunk's start.
constexpr std::uint64_t kKeepBehind = 64;
constexpr std::size_t kContextLines = 4;

// ---- Anchors: the content-defined places matched far off ------------------

// An anchor ends where the gear hash's top kAnchorBits bits are zero: about
// once in kAnchorSpacing bytes. Within the near reach every anchor goes into
// the far table; past it only the far anchors, whose top kFarAnchorBits bits
// are zero (a quarter of the anchors, so every far anchor is an anchor too).
constexpr unsigned kAnchorBits = 8;
constexpr std::uint64_t kAnchorSpacing = std::uint64_t{1} << kAnchorBits;
constexpr unsigned kFarAnchorBits = kAnchorBits + 2;

// The gear hash, which finds the anchors, depends on this many bytes before
// an anchor's end (its 64 bits forget a byte after as many shifts); no
// anchor is taken before so many bytes have been passed.
constexpr unsigned kGearSpan = 64;

// Never two anchors of one file closer than this: a run of one byte value
// would otherwise be an anchor at every byte.
constexpr std::uint64_t kAnchorGap = 32;

// ---- Candidates: the finds a search weighs --------------------------------

// Verified finds per search: repetitive data can offer one at every byte.
constexpr unsigned kMostCandidates = 1024;

// The agreements a search remembers having looked at (2^this, by
// diagonal), so that a stretch of repetitive bytes is measured once.
constexpr unsigned kSeenBits = 7;

// Slots a fingerprint table looks at for a key before it gives up.
constexpr unsigned kTableProbes = 16;

// The room each fingerprint table is made for (a table that fills is
// cleared, its oldest notes lost): of the near table, this many slots for
// each position of the near reach; of the far table, this many for each
// anchor of a window's bytes, and kLeastFarTable more. Each file's share is
// half the power of two at or above the room.
constexpr std::uint64_t kNearTableRoom = 4;
constexpr std::uint64_t kFarTableRoom = 2;
constexpr std::uint64_t kLeastFarTable = 16;

// ---- Refinement: hunks split into a shortest edit script ------------------

// Stretches whose two lengths multiply to at most this are split.
constexpr std::size_t kRefineCells = 16384;

// ---- Neighbours: hunks joined where one costs less -------------------------

// Hunks that might still join a later one wait for it (neighbour_join.h);
// past this many the oldest goes on as it is, so that memory stays bounded
// where thousands of insertions (or deletions) lie a few bytes apart.
constexpr std::size_t kMostHeldHunks = 4096;

}  // namespace dumpdiff
