// The values that only change how fast the shift-following comparison
// runs: how its work is cut up, spread over threads and kept in memory.
// None of them may change a hunk, a byte of the output or the summary; the
// tests compare runs on several thread counts, read sizes and kinds of
// source to hold them to that.
// (The values that shape the hunks are in shape.h.)
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>

namespace dumpdiff {

// ---- The search -------------------------------------------------------------

// The search passes the near reach in one batch; past that, where only
// anchors count, in batches of kFarPiece bytes of each file for each thread,
// up to kFarPieces threads (the search's reads into a window are of this
// many bytes at most).
constexpr std::size_t kFarPiece = 128 * 1024;
constexpr unsigned kFarPieces = 8;
// The first round of a far batch, in steps, and the shortest piece that a
// thread hashes.
constexpr std::uint64_t kFirstFarRound = 16 * 1024;
constexpr std::uint64_t kSmallestFarPiece = 4 * 1024;
// A round of at most this many steps is read and hashed on the caller's
// thread, a piece of each file: where differences lie close together,
// searches end in their first rounds, and waking the threads (and a read
// by each) would cost more than the work.
constexpr std::uint64_t kLargestCallerRound = 32 * 1024;
// Anchors of each file between a table slot's prefetch and its use.
constexpr std::size_t kFarAhead = 4;
// The near reach's steps are fingerprinted this many at a time, ahead of
// their table work; and steps between a slot's prefetch and its use.
constexpr std::uint64_t kNearStretch = 256;
constexpr std::uint64_t kNearAhead = 8;
// Agreements are measured in pieces from this long, growing fourfold up to
// kSolidAgreement: bytes out of memory are read again, and most chance
// agreements are short.
constexpr std::uint64_t kFirstMeasure = 256;
// Reads of the search this short are made on the caller's thread alone.
constexpr std::uint64_t kSmallFill = 64 * 1024;

// ---- Dense differences --------------------------------------------------------

// A difference after which the files agree again at the same shift within
// this many bytes may be closed there without a search (TryAtShift(), which
// takes only the place that the search would choose).
constexpr std::uint64_t kShiftReach = 256;
// After kJudgeAfter differences in a row closed so at one shift, the
// threads judge the stretch ahead (dense_ahead.h): first kFirstJudge bytes
// of each file, then twice the last stretch while the driver takes every
// difference of it, up to kMostJudgePieces pieces a thread; in pieces of
// kSmallestJudgePiece to kJudgePiece bytes, each with kJudgeLook bytes
// after it for the looks of its last differences (a difference that needs
// to look further is left to the driver). The next stretch is judged while
// the driver takes the second half of this one.
constexpr std::uint64_t kJudgeAfter = 64;
constexpr std::uint64_t kFirstJudge = 4 * 1024;
constexpr std::uint64_t kSmallestJudgePiece = 4 * 1024;
constexpr std::uint64_t kJudgePiece = 64 * 1024;
constexpr std::uint64_t kMostJudgePieces = 4;
constexpr std::uint64_t kJudgeLook = 16 * 1024;
// The threads that judge, at most: more would only hold buffers (a piece of
// both files each), since the driver takes a difference in a fifth of the
// time a thread takes to judge it.
constexpr unsigned kMostJudgeThreads = 16;

// ---- Comparisons taken up ahead (align_ahead.h) ---------------------------

// Where the driver passes its last kAheadAfter differences at less than
// kAheadSlowerThan bytes of FILE1 a second, and kAheadMoves of them or more
// moved the shift, comparisons are taken up ahead of it, kAheadStretch
// bytes of FILE1 apart, on one thread less than asked for and at most
// kMostAhead (each holds about 3 MB), and never more than kAheadReach
// times as many stretches past the driver. Where the differences close at
// one shift (a compiled program's), the driver's threads judge them ahead
// already, at twice the speed of one thread. On fewer than
// kAheadLeastThreads threads, or in a FILE1 shorter than
// kAheadLeastStretches stretches, none is taken up: there the driver's own
// threads do more, or the threads cost more to start than they save.
constexpr std::uint64_t kAheadAfter = 64;
constexpr double kAheadSlowerThan = 300e6;
constexpr unsigned kAheadMoves = 32;
constexpr std::uint64_t kAheadStretch = 1024 * 1024;
constexpr unsigned kMostAhead = 5;
constexpr std::uint64_t kAheadReach = 3;
constexpr unsigned kAheadLeastThreads = 8;
constexpr std::uint64_t kAheadLeastStretches = 16;
// Each looks for its state among the kAheadLook comparisons after it, and
// gives up kAheadGiveUp bytes past the start of the next one (or past its
// own stretch) if it has not fallen in with any. After kAheadMisses
// comparisons in a row that the driver passed without falling in with
// them, none is taken up for kAheadPause stretches, then twice as many
// each time until the driver takes a list from one (where the driver's
// budget is one that no comparison ahead comes to).
constexpr std::size_t kAheadLook = 3;
constexpr std::uint64_t kAheadGiveUp = 1024 * 1024;
constexpr unsigned kAheadMisses = 4;
constexpr std::uint64_t kAheadPause = 8;
// A comparison taken up ahead holds kLeanResident bytes of each window in
// memory, and only the slots of the anchor table that its searches fill,
// up to kSparseSlots (a search that needs more ends its use).
constexpr std::size_t kLeanResident = 512 * 1024;
constexpr std::size_t kSparseSlots = 16 * 1024;

// ---- The agreeing stretch ---------------------------------------------------

// A stretch is kMostParallelReads reads of each thread, handed out piece by
// piece; the pieces after one that differs are not read. After a difference
// the first pieces are kFirstParallelPiece long, and they double each round
// of a piece a thread up to a read: a stretch that ends soon wastes little,
// one that goes on costs little more than a piece handed out.
constexpr std::uint64_t kFirstParallelPiece = 32 * 1024;
constexpr std::uint64_t kMostParallelReads = 8;
// A piece is read and compared in blocks that double from this many bytes,
// and is left between two once a piece before it differs: a stretch that
// ends at a difference waits for little more than a block of each thread.
constexpr std::uint64_t kParallelBlock = 32 * 1024;
// Without threads, the files are compared this much at a time at least.
constexpr std::uint64_t kSmallestAgreeStep = 64 * 1024;

// ---- Memory -------------------------------------------------------------------

// Of a file, the bytes of a window kept in memory: the front, where the
// files are compared and hashed (a batch of the search and the agreement
// measured past it); the rest of the window is read again when needed.
constexpr std::size_t kResident = 2 * 1024 * 1024;
// A window holds a quarter of its look-ahead more than it needs, so that it
// moves (its bytes copied to the front of its buffer) only once in that many
// bytes; a move of at least kThreadedMove bytes is shared by the threads in
// pieces of kMovePiece.
constexpr std::size_t kWindowSlackShare = 4;  // 1/this of the window
constexpr std::size_t kThreadedMove = std::size_t{1} << 20;
constexpr std::size_t kMovePiece = 256 * 1024;

// ---- The threads --------------------------------------------------------------

// How long a thread watches for what it waits for before it sleeps: about
// the time that a wake-up from sleep costs.
constexpr std::chrono::microseconds kWatch{250};
// Looks at what a thread watches for between two readings of the clock.
constexpr int kWatchSpins = 64;
// The bytes read and compared that are worth waking one more thread for:
// about what a thread reads in the time that its wake-up takes. A job
// smaller than this is done by the caller and the threads still watching.
constexpr std::uint64_t kBytesPerHelper = 256 * 1024;

}  // namespace dumpdiff
