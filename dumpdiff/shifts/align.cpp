#include "shifts/align.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

#include "shifts/anchor_table.h"
#include "shifts/byte_window.h"
#include "compare/first_difference.h"
#include "shifts/hunk_refine.h"
#include "source/page_buffer.h"
#include "shifts/rolling_hash.h"
#include "shifts/worker_pool.h"

namespace dumpdiff {
namespace {

// A place where the files agree again for this long (or to the end of
// both) is taken as where they go on together; a shorter agreement may be
// a chance one, and the search looks a little further for a place that
// outlasts it.
constexpr std::size_t kSolidAgreement = 64 * 1024;
// Anchors lie about kAnchorSpacing bytes apart, but a stretch may have none
// for a few times that: this far past a first find, a cheaper one may
// still turn up.
constexpr std::size_t kFarSlack = 16 * 1024;
// Never two anchors of one file closer than this: a run of one byte value
// would otherwise be an anchor at every byte.
constexpr std::uint64_t kAnchorGap = 32;
// After a short agreement, the search looks for a place that outlasts it
// up to this many times the hunk's cost on (by anchors only), within a
// budget that grows by a part in kOutlastShare of the bytes passed (up to
// a window's worth): a block removed among records alike is found, while
// files that differ every few bytes everywhere (which have no such place)
// pay little for the look.
constexpr std::uint64_t kOutlastFactor = 16;
constexpr std::uint64_t kOutlastShare = 16;
// Verified finds per search: repetitive data can offer one at every byte.
constexpr unsigned kMostCandidates = 1024;
// A difference after which the files agree again at the same shift within
// this many bytes is closed there without a search when no other place can
// win (TryAtShift()).
constexpr std::uint64_t kShiftReach = 256;
// Places this close are tried one by one before any search.
constexpr std::uint64_t kNearbyReach = 8;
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
// Anchors of each file between a table slot's prefetch and its use.
constexpr std::size_t kFarAhead = 4;
// Where every position stops being fingerprinted: the grams that start
// within the near reach are complete.
constexpr std::uint64_t kNearEnd = kNearReach + kMinimumAgreement;
// The first pieces that the threads read and compare after a difference.
constexpr std::uint64_t kFirstParallelPiece = 32 * 1024;
// Past the near reach, the search also compares the files at the shift
// where they last agreed, once every this many steps, by the fingerprint of
// the gram that ends there: a write into a run of one value (where there
// are no anchors) then ends where the files agree again. An agreement at
// the shift that is at least this long (and is then extended back to its
// start) is always seen.
constexpr std::uint64_t kShiftSample = 1024;
// Reads of the search this short are made on the caller's thread alone.
constexpr std::uint64_t kSmallFill = 64 * 1024;
// Bytes kept before the current offset, for the rows view's lines.
constexpr std::uint64_t kKeepBehind = 64;
// Of a file, the bytes of a window kept in memory: the front, where the
// files are compared and hashed (a batch of the search and the agreement
// measured past it); the rest of the window is read again when needed.
constexpr std::size_t kResident = 2 * 1024 * 1024;

using Gram = GramHash<kMinimumAgreement>;

// A place where the files agree again: FILE1's offset i, FILE2's j, and the
// bytes known to agree from there.
struct Resync {
  std::uint64_t i = 0;
  std::uint64_t j = 0;
  std::uint64_t agree = 0;
  bool solid = false;
  std::uint64_t cost = 0;  // the longer side of the hunk it closes
  // How far the files agree from there, measured further only to settle a
  // tie between two solid places (0: not measured).
  std::uint64_t reach = 0;
};

// Per file, what the search knows while it passes the bytes.
struct SearchSide {
  std::uint64_t base = 0;  // where the hunk starts in this file
  std::uint64_t gear = 0;
  Gram gram;
  std::uint64_t last_anchor = 0;
  bool any_anchor = false;
};

// What a window holds at most: the look-ahead, a batch of the search and the
// agreement measured past it; never more than the file when its length is
// known, so that small files take little memory.
// A quarter of the window more, so that the window moves (its bytes copied
// to the front of its buffer) only once in that many bytes.
std::size_t Capacity(ByteSource& source, const AlignOptions& options) {
  std::uint64_t capacity = options.window + options.window / 4 + kFarPiece * kFarPieces +
                           kSolidAgreement + 2 * kKeepBehind;
  if (const std::optional<std::uint64_t> size = source.known_size()) {
    capacity = std::min<std::uint64_t>(capacity, *size + 1);
  }
  return static_cast<std::size_t>(capacity);
}

// The offsets of each file that a table takes for `room`: half the power
// of two at or above it.
std::size_t Share(std::uint64_t room) {
  std::size_t power = 16;
  while (power < room) power *= 2;
  return power / 2;
}

// Each file's share of the anchor table: the anchors of a window's bytes
// (one in kAnchorSpacing bytes), twice over.
std::size_t AnchorShare(ByteSource& first, ByteSource& second, std::size_t window) {
  std::uint64_t reach = window;
  const std::optional<std::uint64_t> sizes[2] = {first.known_size(), second.known_size()};
  if (sizes[0] && sizes[1]) reach = std::min<std::uint64_t>(reach, std::max(*sizes[0], *sizes[1]));
  return Share(reach / (kAnchorSpacing / 2) + 16);
}

// Each file's share of the near table: every position of the near reach,
// twice over.
std::size_t NearShare(ByteSource& first, ByteSource& second) {
  std::uint64_t reach = kNearReach;
  const std::optional<std::uint64_t> sizes[2] = {first.known_size(), second.known_size()};
  if (sizes[0] && sizes[1]) reach = std::min<std::uint64_t>(reach, std::max(*sizes[0], *sizes[1]));
  return Share(4 * reach);
}

// Reads [from, to) of a file into `buffer` (a thread's own), from the start
// of the page that holds `from`, so that each byte lands at its offset within
// its page; returns where `from` landed, or null with `fault` set.
const unsigned char* ReadInto(PageBuffer& buffer, ByteSource& source, std::uint64_t from, std::uint64_t to,
                              std::optional<Fault>& fault) {
  const std::uint64_t read_from = from & ~std::uint64_t{PageBuffer::kPage - 1};
  const std::size_t want = static_cast<std::size_t>(to - read_from);
  // Grown by doubling: a buffer made anew is pages the system must give.
  if (buffer.size() < want) buffer.Make(std::max(want, 2 * buffer.size()));
  fault = ReadExactly(source, read_from, buffer.data(), want);
  return fault ? nullptr : buffer.data() + (from - read_from);
}

class Aligner {
 public:
  Aligner(ByteSource& first, ByteSource& second, const AlignOptions& options, HunkSink& sink)
      : options_(options),
        sink_(sink),
        near_(NearShare(first, second)),
        far_(AnchorShare(first, second, options.window)) {
    if (options_.threads > 1 && first.positional() && second.positional() && first.known_size() &&
        second.known_size()) {
      pool_ = std::make_unique<WorkerPool>(options_.threads);
    }
    windows_[0] = std::make_unique<ByteWindow>(first, Capacity(first, options_), kResident, options_.read_size);
    windows_[1] = std::make_unique<ByteWindow>(second, Capacity(second, options_), kResident, options_.read_size);
    windows_[0]->set_pool(pool_.get());
    windows_[1]->set_pool(pool_.get());
  }

  Outcome<AlignSummary> Run();

 private:
  ByteWindow& w(int s) { return *windows_[s]; }
  bool Exhausted(int s, std::uint64_t offset) { return w(s).ended() && offset >= w(s).end(); }
  std::optional<Fault> FillBoth(const std::uint64_t keep[2], const std::uint64_t want[2],
                                const std::uint64_t near[2]);
  // `length` bytes of file s from `offset`, within its window; null after a
  // fault, which is kept in fault_.
  const unsigned char* Bytes(int s, std::uint64_t offset, std::uint64_t length);
  std::optional<Fault> Agree();
  enum class Parallel { no_room, agreed, stopped };
  Parallel AgreeInParallel(std::optional<Fault>& fault);
  Outcome<Resync> Search();
  std::optional<Resync> TryAtShift();
  std::optional<Resync> TryNearby();
  void NearSteps(std::uint64_t& d, std::uint64_t end);
  // `every`: the gram is looked up at its position, not only at an anchor.
  void Step(int s, std::uint64_t d, std::uint64_t key, bool anchor, bool every);
  Outcome<std::uint64_t> FarBatch(std::uint64_t d, std::uint64_t end, const std::uint64_t keep[2]);
  // A round of FarBatch(): steps [d, end) of both files, in pieces whose
  // anchors the threads find.
  struct FarFound {
    std::uint64_t offset, key;
  };
  struct FarPiece {
    int side;
    std::uint64_t from, to;
    std::vector<FarFound> anchors;
    std::vector<FarFound> samples;  // the grams that end every kShiftSample steps
    std::optional<Fault> fault;
  };
  struct FarRound {
    std::uint64_t d = 0, end = 0;
    std::vector<FarPiece> pieces;
    std::function<void(std::size_t)> work;
  };
  std::function<void(std::size_t)> HashPieces(FarRound& round, bool reread);
  // Hashes a round of a stream from the windows, with the threads.
  void HashWindows(FarRound& round);
  std::optional<std::uint64_t> TakeAnchors(const FarRound& round);
  void Anchor(int s, std::uint64_t offset, std::uint64_t key);
  std::optional<Fault> FillForSearch(const std::uint64_t keep[2], const std::uint64_t want[2],
                                     const std::uint64_t near[2]);
  std::uint64_t AgreeBefore(std::uint64_t i, std::uint64_t j, std::uint64_t most);
  std::uint64_t AgreeFrom(std::uint64_t i, std::uint64_t j, std::uint64_t most);
  // The step of the search at which a candidate is looked at decides how far
  // back its bytes are still in the window, the same however far each
  // window has read ahead (which depends on the threads).
  std::uint64_t WindowFloor(int s, std::uint64_t step) const {
    return side_[s].base + (step > options_.window ? step - options_.window : 0);
  }
  void Consider(std::uint64_t i, std::uint64_t j, std::uint64_t step);
  void Offer(const Resync& candidate);
  bool Better(const Resync& c, const Resync& b) const;
  // Better(), after measuring how far each agrees where they tie.
  bool Wins(Resync& c, Resync& b);
  void MeasureReach(Resync& r);
  const unsigned char* FarBytes(int s, std::uint64_t offset, std::uint64_t length);
  void UpdateLimit();
  void Emit(const Hunk& hunk, const HunkContext* saved_first, const HunkContext* saved_second);
  void CloseHunk(const Resync& resync);
  bool Capture(int s, std::uint64_t offset, std::uint64_t length, HunkContext& context);
  const HunkContext* StartContext(int s) const {
    return start_context_held_[s] ? &start_context_[s] : nullptr;
  }

  AlignOptions options_;
  HunkSink& sink_;
  std::unique_ptr<WorkerPool> pool_;  // for files that can be read at any offset
  unsigned parallel_growth_ = 0;      // the next parallel stretch is 2^this pieces
  std::unique_ptr<ByteWindow> windows_[2];
  std::uint64_t at_[2] = {0, 0};  // the offsets up to which the files agree
  AlignSummary summary_;
  bool stop_ = false;
  std::optional<Fault> fault_;  // of a read made again, by Bytes()

  // The search in progress.
  SearchSide side_[2];
  AnchorTable near_;  // every position of the near reach
  AnchorTable far_;   // the anchors
  std::optional<Resync> best_;
  std::uint64_t limit_ = 0;  // the search goes on to this step while it has a find
  std::uint64_t exact_limit_ = 0;  // and looks at every position up to this one
  std::uint64_t outlast_budget_ = 0;  // steps that the search may still look further (UpdateLimit())
  std::uint64_t budget_from_ = 0;     // FILE1's offset up to which the budget has grown
  unsigned candidates_ = 0;
  std::uint64_t far_round_ = kFirstFarRound;  // the steps hashed in the next round of FarBatch()
  // The agreements looked at, by diagonal (FILE2's offset less FILE1's).
  struct Stretch {
    bool used = false;
    std::uint64_t diagonal = 0, i = 0, end_i = 0;
  };
  static constexpr unsigned kSeenBits = 7;
  Stretch seen_[1u << kSeenBits];
  std::vector<FarFound> far_steps_[2];  // a round's anchors of each file, as steps
  std::vector<std::uint64_t> far_shift_steps_;  // and its steps where they agree at the shift
  HunkContext start_context_[2];
  bool start_context_held_[2] = {false, false};
};

std::optional<Fault> Aligner::FillBoth(const std::uint64_t keep[2], const std::uint64_t want[2],
                                       const std::uint64_t near[2]) {
  for (int s = 0; s < 2; ++s) {
    if (std::optional<Fault> fault = w(s).Fill(keep[s], want[s], near[s])) return fault;
  }
  return std::nullopt;
}

const unsigned char* Aligner::Bytes(int s, std::uint64_t offset, std::uint64_t length) {
  const unsigned char* bytes = w(s).Bytes(offset, static_cast<std::size_t>(length));
  if (bytes == nullptr && !fault_) fault_ = w(s).fault();
  return bytes;
}

// Agree() on files that are read at any offset: the next stretch of both
// is split into pieces that the threads read and compare at once, each into
// its place in the windows. no_room when there is nothing to read into (a
// file is at its end), stopped at a difference or a fault.
Aligner::Parallel Aligner::AgreeInParallel(std::optional<Fault>& fault) {
  // After a difference the files may soon differ again: the stretch starts
  // small, in a piece for each thread, and doubles while they agree, up to
  // eight reads a thread.
  const std::uint64_t threads = pool_->threads();
  const std::uint64_t most = options_.read_size * 8 * threads;
  const std::uint64_t span = std::min(most, (kFirstParallelPiece * threads) << parallel_growth_);
  if (span < most) ++parallel_growth_;
  // (Both files' lengths are known: the threads read only files.)
  const std::uint64_t sizes[2] = {*w(0).source().known_size(), *w(1).source().known_size()};
  const std::uint64_t n =
      std::min({span, sizes[0] - std::min(at_[0], sizes[0]), sizes[1] - std::min(at_[1], sizes[1])});
  if (n == 0) return Parallel::no_room;
  // A piece for each thread, as far as the files allow, read by the thread
  // into buffers of its own and compared there while they are in its cache,
  // as the same-offset scan does; the windows then only move on.
  const std::uint64_t piece =
      std::max<std::uint64_t>(1, std::min<std::uint64_t>(options_.read_size, (n + threads - 1) / threads));
  const std::uint64_t pieces = (n + piece - 1) / piece;
  std::vector<std::uint64_t> same(static_cast<std::size_t>(pieces));
  std::vector<std::optional<Fault>> faults(static_cast<std::size_t>(pieces));
  pool_->Run(static_cast<std::size_t>(pieces), [&](std::size_t k) {
    const std::uint64_t offset = k * piece;
    const std::uint64_t length = std::min(piece, n - offset);
    thread_local PageBuffer buffers[2];
    const unsigned char* bytes[2];
    for (int s = 0; s < 2; ++s) {
      bytes[s] = ReadInto(buffers[s], w(s).source(), at_[s] + offset, at_[s] + offset + length, faults[k]);
      if (bytes[s] == nullptr) return;
    }
    same[k] = FirstDifference(bytes[0], bytes[1], static_cast<std::size_t>(length));
  });
  for (const std::optional<Fault>& f : faults) {
    if (f) {
      fault = f;
      return Parallel::stopped;
    }
  }
  std::uint64_t advance = n;
  for (std::uint64_t k = 0; k < pieces; ++k) {
    const std::uint64_t length = std::min(piece, n - k * piece);
    if (same[k] < length) {
      advance = k * piece + same[k];
      break;
    }
  }
  at_[0] += advance;
  at_[1] += advance;
  for (int s = 0; s < 2; ++s) w(s).Reach(at_[s] - std::min(at_[s], kKeepBehind), at_[s]);
  summary_.matched_bytes += advance;
  sink_.OnProgress(at_[0]);
  if (advance < n) {
    parallel_growth_ = 0;
    return Parallel::stopped;
  }
  return Parallel::agreed;
}

// Moves at_ forward while the files agree; returns where they stop (or at
// the end of either).
std::optional<Fault> Aligner::Agree() {
  if (pool_) {
    // The bytes already in memory (those that the last hunk's end was
    // measured over) first, on this thread: where differences lie close
    // together, the threads are not woken for a few bytes.
    if (at_[0] >= w(0).near_begin() && at_[1] >= w(1).near_begin()) {
      const std::uint64_t n = std::min(w(0).end() - at_[0], w(1).end() - at_[1]);
      const std::size_t same = FirstDifference(w(0).at(at_[0]), w(1).at(at_[1]), static_cast<std::size_t>(n));
      at_[0] += same;
      at_[1] += same;
      summary_.matched_bytes += same;
      if (same < n) return std::nullopt;
      // After a long agreement the files are likely to agree for longer.
      if (same >= kSolidAgreement) parallel_growth_ = std::max(parallel_growth_, 2u);
    }
    std::optional<Fault> fault;
    Parallel done;
    while ((done = AgreeInParallel(fault)) == Parallel::agreed) {
    }
    if (done == Parallel::stopped) return fault;
  }
  const std::uint64_t step = std::max<std::uint64_t>(options_.read_size, 64 * 1024);
  for (;;) {
    const std::uint64_t keep[2] = {at_[0] - std::min(at_[0], kKeepBehind),
                                   at_[1] - std::min(at_[1], kKeepBehind)};
    const std::uint64_t want[2] = {at_[0] + step, at_[1] + step};
    if (std::optional<Fault> fault = FillBoth(keep, want, keep)) return fault;
    const std::uint64_t n = std::min(w(0).end() - at_[0], w(1).end() - at_[1]);
    if (n == 0) return std::nullopt;
    const std::size_t same = FirstDifference(w(0).at(at_[0]), w(1).at(at_[1]), n);
    at_[0] += same;
    at_[1] += same;
    summary_.matched_bytes += same;
    sink_.OnProgress(at_[0]);
    if (same < n) return std::nullopt;
  }
}

// Whether FILE1 from `first` and FILE2 from `second` agree for
// kMinimumAgreement bytes starting anywhere on one diagonal: the starts
// [lowest, highest] (offsets from `first` and `second`, FILE2's `shift`
// further on). Every agreement that long holds an 8-byte word starting at
// one of the samples taken kMinimumAgreement - 7 apart, which is then
// extended both ways.
bool AgreesOnDiagonal(const unsigned char* first, const unsigned char* second, std::int64_t shift,
                      std::int64_t lowest, std::int64_t highest) {
  constexpr std::int64_t kWord = 8, kStride = kMinimumAgreement - kWord + 1;
  for (std::int64_t y = lowest + kStride - 1; y <= highest + kStride - 1; y += kStride) {
    std::uint64_t x1, x2;
    std::memcpy(&x1, first + y, sizeof x1);
    std::memcpy(&x2, second + y + shift, sizeof x2);
    if (x1 != x2) continue;
    const std::int64_t back =
        static_cast<std::int64_t>(CommonBefore(first + y, second + y + shift, static_cast<std::size_t>(y - lowest)));
    const std::int64_t start = y - back;
    if (start > highest) continue;
    const std::int64_t end = y + kWord +
        static_cast<std::int64_t>(FirstDifference(first + y + kWord, second + y + shift + kWord,
                                                  static_cast<std::size_t>(start + kMinimumAgreement - y - kWord)));
    if (end - start >= static_cast<std::int64_t>(kMinimumAgreement)) return true;
  }
  return false;
}

// The common case of dense edits (a compiled program, whose pointers change
// with the code they point into): the files agree again at the shift where
// they stopped agreeing, p bytes on. That place is taken without a search
// when the search could not choose another:
// - no other diagonal agrees for kMinimumAgreement bytes from a place that
//   costs p or less (a cheaper or an equally cheap place);
// - when the agreement at the shift is short (less than kSolidAgreement),
//   no place outlasts it (Better()) that the search would reach: such a
//   place agrees over the 33 bytes that end where the agreement at the
//   shift ends, in one file, at another offset in the other;
// - no place within kNearbyReach could agree for kSolidAgreement bytes
//   (TryNearby() would take it).
std::optional<Resync> Aligner::TryAtShift() {
  for (int s = 0; s < 2; ++s) {
    if (at_[s] < w(s).near_begin()) return std::nullopt;
  }
  const std::uint64_t avail = std::min(w(0).end() - at_[0], w(1).end() - at_[1]);
  const unsigned char* const first = w(0).at(at_[0]);
  const unsigned char* const second = w(1).at(at_[1]);
  // The first agreement at the shift, and enough bytes after it for the
  // checks below (two reaches and an agreement).
  const std::uint64_t reach = std::min<std::uint64_t>(kShiftReach, avail / 2);
  std::uint64_t p = 1;
  for (;;) {
    if (p > reach || 2 * p + 2 * kMinimumAgreement > avail) return std::nullopt;
    const std::size_t same = FirstDifference(first + p, second + p, kMinimumAgreement);
    if (same == kMinimumAgreement) break;
    p += same + 1;
  }
  // A place of TryNearby() agrees for kSolidAgreement bytes, over the
  // kMinimumAgreement bytes kNearbyReach on (checked on each diagonal it
  // could lie on), or to the end of both files (on the one diagonal on
  // which they end together).
  const std::int64_t nearby = static_cast<std::int64_t>(kNearbyReach);
  if (2 * kNearbyReach + kMinimumAgreement > avail) return std::nullopt;
  std::uint64_t head;
  std::memcpy(&head, first + nearby, sizeof head);
  for (std::int64_t k = -nearby; k <= nearby; ++k) {
    std::uint64_t word;
    std::memcpy(&word, second + nearby + k, sizeof word);
    if (k != 0 && word == head && std::memcmp(first + nearby, second + nearby + k, kMinimumAgreement) == 0) {
      return std::nullopt;
    }
  }
  if (w(0).ended() && w(1).ended()) {
    const std::int64_t ends_on = static_cast<std::int64_t>(w(1).end() - at_[1]) -
                                 static_cast<std::int64_t>(w(0).end() - at_[0]);
    if (ends_on != 0 && ends_on >= -nearby && ends_on <= nearby) return std::nullopt;
  }
  const std::int64_t cost = static_cast<std::int64_t>(p);
  for (std::int64_t k = -cost; k <= cost; ++k) {
    if (k == 0) continue;
    // Starts x in FILE1, x + k in FILE2, both within [0, p].
    const std::int64_t lowest = std::max<std::int64_t>(0, -k), highest = cost - std::max<std::int64_t>(0, k);
    if (AgreesOnDiagonal(first, second, k, lowest, highest)) return std::nullopt;
  }
  const std::uint64_t rest = avail - p;
  const std::uint64_t agree = FirstDifference(first + p, second + p, std::min<std::uint64_t>(rest, kSolidAgreement));
  const bool to_both_ends = agree == rest && Exhausted(0, at_[0] + p + agree) && Exhausted(1, at_[1] + p + agree);
  const bool solid = agree >= kSolidAgreement || to_both_ends;
  if (!solid) {
    // Where the agreement at the shift ends must be in memory, with the
    // bytes where the search would look for a place that outlasts it.
    if (agree == rest) return std::nullopt;
    const std::uint64_t span = p + agree;
    std::uint64_t limit = span + kMinimumAgreement + (span < kNearReach ? 0 : kFarSlack);
    limit = std::max(limit, std::min(kOutlastFactor * p, outlast_budget_));
    const std::uint64_t haystack_end = limit + span + kMinimumAgreement + 2;
    if (haystack_end > avail) return std::nullopt;
    const std::uint64_t needle_at = span - kMinimumAgreement, needle_length = kMinimumAgreement + 1;
    const std::uint64_t from = span + 1 - kMinimumAgreement;
    for (int s = 0; s < 2; ++s) {
      const unsigned char* needle = (s == 0 ? first : second) + needle_at;
      const unsigned char* hay = (s == 0 ? second : first) + from;
      if (HoldsBytes(hay, static_cast<std::size_t>(haystack_end - from), needle, needle_length)) {
        return std::nullopt;
      }
    }
  }
  return Resync{at_[0] + p, at_[1] + p, agree, solid, p};
}

// The files agree again within a few bytes: the common case of a few bytes
// overwritten, inserted or deleted. Every place of each cost up to
// kNearbyReach is tried, cheapest first (of one cost, a change at the shift
// first, as in Better(), then an insertion or a deletion); one is taken
// without a search only when the agreement after it is long.
std::optional<Resync> Aligner::TryNearby() {
  for (std::uint64_t d = 1; d <= kNearbyReach; ++d) {
    // (i, j) offsets from at_ of the places that cost d, in the order tried.
    std::uint64_t places[2 * kNearbyReach + 1][2];
    std::size_t count = 0;
    places[count][0] = d, places[count++][1] = d;
    places[count][0] = 0, places[count++][1] = d;
    places[count][0] = d, places[count++][1] = 0;
    for (std::uint64_t x = 1; x < d; ++x) {
      places[count][0] = x, places[count++][1] = d;
      places[count][0] = d, places[count++][1] = x;
    }
    std::optional<Resync> best;
    for (std::size_t k = 0; k < count; ++k) {
      const std::uint64_t i = at_[0] + places[k][0], j = at_[1] + places[k][1];
      if (i > w(0).end() || j > w(1).end()) continue;
      const std::uint64_t avail = std::min(w(0).end() - i, w(1).end() - j);
      const std::size_t agree =
          FirstDifference(w(0).at(i), w(1).at(j), std::min<std::uint64_t>(avail, kSolidAgreement));
      const bool to_both_ends = agree == avail && Exhausted(0, i + agree) && Exhausted(1, j + agree);
      if (agree >= kSolidAgreement || to_both_ends) {
        // In a run of one value several places of one cost agree as long.
        Resync place{i, j, agree, true, d};
        if (!best || Wins(place, *best)) best = place;
      }
    }
    if (fault_) return std::nullopt;
    if (best) return best;
  }
  return std::nullopt;
}

// Whether candidate c is a better place to go on than b.
bool Aligner::Better(const Resync& c, const Resync& b) const {
  const auto different_diagonal = [](const Resync& x, const Resync& y) {
    return x.j - x.i != y.j - y.i;
  };
  // x competes with a short agreement y (it starts well before y's end,
  // not merely where a chance equal byte or two before the next hunk lets
  // it reach back) and agrees on beyond y's end in both files: y would
  // only lead into another hunk.
  const auto outlasts = [&](const Resync& x, const Resync& y) {
    if (y.solid || !different_diagonal(x, y)) return false;
    const bool competes = x.i + kMinimumAgreement <= y.i + y.agree ||
                          x.j + kMinimumAgreement <= y.j + y.agree;
    return competes && x.i + x.agree > y.i + y.agree && x.j + x.agree > y.j + y.agree;
  };
  if (outlasts(c, b)) return true;
  if (outlasts(b, c)) return false;
  if (c.cost != b.cost) return c.cost < b.cost;
  // Of one cost, the place that agrees longer (a write into a run of one
  // value is a changed hunk at the shift, an insertion into it an inserted
  // hunk, not one that a hunk as long must undo where the run ends); then
  // the place at the shift where the files last agreed.
  if (c.reach != 0 && b.reach != 0 && c.reach != b.reach) return c.reach > b.reach;
  const Resync shift{at_[0], at_[1]};
  const bool c_at_shift = !different_diagonal(c, shift), b_at_shift = !different_diagonal(b, shift);
  if (c_at_shift != b_at_shift) return c_at_shift;
  return c.i + c.j < b.i + b.j;
}

bool Aligner::Wins(Resync& c, Resync& b) {
  if (c.cost == b.cost && c.solid && b.solid && c.j - c.i != b.j - b.i) {
    MeasureReach(c);
    MeasureReach(b);
  }
  return Better(c, b);
}

// How far the files agree from a solid place, up to an eighth of the window
// (which a stream's window always has room to read ahead).
void Aligner::MeasureReach(Resync& r) {
  if (r.reach != 0) return;
  if (r.agree < kSolidAgreement) {
    r.reach = ~std::uint64_t{0};  // to the end of both files: none goes further
    return;
  }
  const std::uint64_t most = std::max<std::uint64_t>(options_.window / 8, kSolidAgreement);
  std::uint64_t done = r.agree;
  while (done < most) {
    const std::uint64_t i = r.i + done, j = r.j + done;
    std::uint64_t n = std::min<std::uint64_t>(kSolidAgreement, most - done);
    for (int s = 0; s < 2; ++s) {
      if (const std::optional<std::uint64_t> size = w(s).source().known_size()) {
        const std::uint64_t at = s == 0 ? i : j;
        n = std::min(n, *size - std::min(*size, at));
      }
    }
    if (n == 0) break;
    const unsigned char* first = FarBytes(0, i, n);
    const unsigned char* second = FarBytes(1, j, n);
    if (first == nullptr || second == nullptr) break;
    const std::size_t same = FirstDifference(first, second, static_cast<std::size_t>(n));
    done += same;
    if (same < n) break;
  }
  r.reach = done;
}

// `length` bytes of file s from `offset`, which may lie past its window's
// end: of a file read from the source, of a stream read into its window.
const unsigned char* Aligner::FarBytes(int s, std::uint64_t offset, std::uint64_t length) {
  if (w(s).rereadable()) {
    thread_local PageBuffer buffers[2];
    std::optional<Fault> fault;
    const unsigned char* bytes = ReadInto(buffers[s], w(s).source(), offset, offset + length, fault);
    if (fault && !fault_) fault_ = fault;
    return bytes;
  }
  if (std::optional<Fault> fault = w(s).Fill(w(s).begin(), offset + length, w(s).near_begin())) {
    if (!fault_) fault_ = fault;
    return nullptr;
  }
  if (w(s).end() < offset + length) return nullptr;
  return Bytes(s, offset, length);
}

// How far the search goes on after its best find so far: a cheaper find is
// seen by then, and, after a short agreement, one that outlasts it.
void Aligner::UpdateLimit() {
  const Resync& b = *best_;
  const std::uint64_t di = b.i - side_[0].base, dj = b.j - side_[1].base;
  // Every place within the near reach of either hunk start is seen at the
  // step of its cost; further on only anchors are, a little later.
  std::uint64_t reach;  // the step by which every place that could win is passed
  bool exact;
  if (b.solid) {
    reach = b.cost;
    exact = std::max(di, dj) < kNearReach;
  } else {
    reach = std::max(di, dj) + b.agree;
    exact = reach < kNearReach;
  }
  exact_limit_ = reach + kMinimumAgreement + (exact ? 0 : kFarSlack);
  // A short agreement after a costly hunk is weak: a place that outlasts it
  // may lie further in one file (a block removed from among records alike,
  // whose chance agreements would otherwise each lead into the next hunk).
  // Such a place is looked for by its anchors a few times the hunk's cost
  // on.
  const std::uint64_t further = b.solid ? 0 : std::min(kOutlastFactor * b.cost, outlast_budget_);
  limit_ = std::max(exact_limit_, further);
}

void Aligner::Offer(const Resync& candidate) {
  Resync c = candidate;
  if (!best_ || Wins(c, *best_)) {
    best_ = c;
    UpdateLimit();
  }
}

// FILE1's offset i and FILE2's j start the same fingerprinted bytes: if
// they really agree, extend the agreement back to its start and offer it.
void Aligner::Consider(std::uint64_t i, std::uint64_t j, std::uint64_t step) {
  if (candidates_ >= kMostCandidates) return;
  // No longer in the window (or a stale table entry that names no byte).
  const std::uint64_t lowest_i = WindowFloor(0, step), lowest_j = WindowFloor(1, step);
  if (i < lowest_i || j < lowest_j) return;
  if (i + kMinimumAgreement > w(0).end() || j + kMinimumAgreement > w(1).end()) return;
  // Repetitive bytes offer the same agreement at every byte of it: each
  // stretch is looked at once, from its start.
  const std::uint64_t diagonal = j - i;
  Stretch& seen = seen_[(diagonal * 0x9e3779b97f4a7c15u) >> (64 - kSeenBits)];
  if (seen.used && seen.diagonal == diagonal && i >= seen.i && i < seen.end_i) return;
  {
    const unsigned char* first = Bytes(0, i, kMinimumAgreement);
    const unsigned char* second = Bytes(1, j, kMinimumAgreement);
    if (first == nullptr || second == nullptr) return;
    if (std::memcmp(first, second, kMinimumAgreement) != 0) return;
  }
  ++candidates_;
  const std::uint64_t back =
      AgreeBefore(i, j, std::min<std::uint64_t>({i - lowest_i, j - lowest_j, kSolidAgreement}));
  i -= back;
  j -= back;
  const std::uint64_t avail = std::min(w(0).end() - i, w(1).end() - j);
  const std::uint64_t agree = AgreeFrom(i, j, std::min<std::uint64_t>(avail, kSolidAgreement));
  if (fault_) return;
  seen = Stretch{true, diagonal, i, i + agree};
  Resync c;
  c.i = i;
  c.j = j;
  c.agree = agree;
  c.solid = agree >= kSolidAgreement ||
            (agree == avail && Exhausted(0, i + agree) && Exhausted(1, j + agree));
  c.cost = std::max(i - side_[0].base, j - side_[1].base);
  Offer(c);
}

// Passes steps [d, end) of the near reach, both files a step at a time,
// while the search goes on; d is the step reached. The fingerprints are
// made a stretch ahead of their table work, so that the slots they go to
// are asked for before they are needed: on random bytes nearly every
// insert and look-up goes to a slot that no other step touched.
void Aligner::NearSteps(std::uint64_t& d, std::uint64_t end) {
  constexpr std::uint64_t kStretch = 256;
  constexpr std::uint64_t kAhead = 8;  // steps between a slot's prefetch and its use
  std::uint64_t keys[2][kStretch];
  bool anchors[2][kStretch];
  while (d < end) {
    const std::uint64_t stretch_end = std::min(end, d + kStretch);
    const std::uint64_t count = stretch_end - d;
    const std::uint64_t held[2] = {std::min(count, w(0).end() - std::min(w(0).end(), side_[0].base + d)),
                                   std::min(count, w(1).end() - std::min(w(1).end(), side_[1].base + d))};
    // Both files' fingerprints side by side (each step of one hash waits for
    // the last), in registers; the steps past a file's end are not made.
    std::uint64_t gear[2] = {side_[0].gear, side_[1].gear};
    Gram gram[2] = {side_[0].gram, side_[1].gram};
    const unsigned char* bytes[2] = {held[0] > 0 ? w(0).at(side_[0].base + d) : nullptr,
                                     held[1] > 0 ? w(1).at(side_[1].base + d) : nullptr};
    const std::uint64_t both = std::min(held[0], held[1]);
    std::uint64_t k = 0;
    for (; k < both && d + k < kMinimumAgreement; ++k) {
      for (int s = 0; s < 2; ++s) {
        gear[s] = NextGear(gear[s], bytes[s][k]);
        gram[s].Add(bytes[s][k]);
        keys[s][k] = gram[s].value();
        anchors[s][k] = IsAnchor(gear[s]);
      }
    }
    for (; k < both; ++k) {
      const unsigned char byte0 = bytes[0][k], byte1 = bytes[1][k];
      gear[0] = NextGear(gear[0], byte0);
      gear[1] = NextGear(gear[1], byte1);
      // (The byte leaving may lie before this stretch.)
      gram[0].Roll(byte0, *(bytes[0] + k - kMinimumAgreement));
      gram[1].Roll(byte1, *(bytes[1] + k - kMinimumAgreement));
      keys[0][k] = gram[0].value();
      keys[1][k] = gram[1].value();
      anchors[0][k] = IsAnchor(gear[0]);
      anchors[1][k] = IsAnchor(gear[1]);
    }
    for (int s = 0; s < 2; ++s) {
      for (std::uint64_t j = k; j < held[s]; ++j) {
        gear[s] = NextGear(gear[s], bytes[s][j]);
        if (d + j >= kMinimumAgreement) {
          gram[s].Roll(bytes[s][j], *(bytes[s] + j - kMinimumAgreement));
        } else {
          gram[s].Add(bytes[s][j]);
        }
        keys[s][j] = gram[s].value();
        anchors[s][j] = IsAnchor(gear[s]);
      }
      side_[s].gear = gear[s];
      side_[s].gram = gram[s];
    }
    for (std::uint64_t k = 0; k < count; ++k, ++d) {
      if (best_ && d > limit_) return;
      if (Exhausted(0, side_[0].base + d) && Exhausted(1, side_[1].base + d)) return;
      if (k + kAhead < count) {
        for (int s = 0; s < 2; ++s) {
          if (k + kAhead < held[s]) {
            near_.Prefetch(keys[s][k + kAhead]);
          }
        }
      }
      const bool every = !best_ || d <= exact_limit_;
      for (int s = 0; s < 2; ++s) {
        if (k < held[s]) Step(s, d, keys[s][k], anchors[s][k], every);
      }
      // The files compared at the shift where they last agreed: the table
      // holds only the first place of each gram, which in repeated bytes
      // lies elsewhere.
      if (k < held[0] && k < held[1] && d + 1 >= kMinimumAgreement && keys[0][k] == keys[1][k]) {
        const std::uint64_t back = kMinimumAgreement - 1;
        Consider(side_[0].base + d - back, side_[1].base + d - back, d);
      }
    }
  }
}

// Passes byte d of side s's stretch, whose gram (the one that ends there)
// has fingerprint `key`, an anchor if `anchor`: looks it up in the other
// file's tables.
void Aligner::Step(int s, std::uint64_t d, std::uint64_t key, bool anchor, bool every) {
  SearchSide& side = side_[s];
  const std::uint64_t offset = side.base + d;
  if (d + 1 < kMinimumAgreement) return;
  const std::uint64_t start = offset + 1 - kMinimumAgreement;
  const auto consider = [&](std::uint32_t low) {
    const std::uint64_t other = AnchorTable::Near(low, w(1 - s).end());
    if (s == 0) {
      Consider(start, other, d);
    } else {
      Consider(other, start, d);
    }
  };
  std::uint32_t other;
  if (every && near_.NoteAndFind(s, key, start, start - side.base < kNearReach, other)) consider(other);
  if (d + 1 >= kGearSpan && anchor &&
      (!side.any_anchor || offset >= side.last_anchor + kAnchorGap)) {
    Anchor(s, offset, key);
  }
}

std::uint64_t GramEndingAt(const unsigned char* last) {
  Gram gram;
  for (const unsigned char* at = last + 1 - kMinimumAgreement; at <= last; ++at) gram.Add(*at);
  return gram.value();
}

// Calls note(i), in order, for each far anchor that ends at bytes[i], i in
// [0, length); the kGearSpan - 1 bytes before bytes[0] are there too. Each
// step of one gear hash waits for the last, so four quarters of the bytes
// are hashed side by side (their anchors kept apart, then noted in order).
template <typename Note>
void FindFarAnchors(const unsigned char* bytes, std::size_t length, const Note& note) {
  const std::size_t quarter = length / 4;
  const unsigned char* const start[4] = {bytes, bytes + quarter, bytes + 2 * quarter, bytes + 3 * quarter};
  std::uint64_t warm[4] = {0, 0, 0, 0};
  for (int l = 0; l < 4; ++l) {
    for (const unsigned char* at = start[l] - (kGearSpan - 1); at < start[l]; ++at) warm[l] = NextGear(warm[l], *at);
  }
  // Anchors are rare (one in 1,024 bytes): one test of the four at once.
  constexpr std::uint64_t kBelow = std::uint64_t{1} << (64 - kFarAnchorBits);
  std::uint64_t g0 = warm[0], g1 = warm[1], g2 = warm[2], g3 = warm[3];
  const unsigned char *b0 = start[0], *b1 = start[1], *b2 = start[2], *b3 = start[3];
  thread_local std::vector<std::size_t> found[4];
  for (std::vector<std::size_t>& lane : found) lane.clear();
  for (std::size_t i = 0; i < quarter; ++i) {
    g0 = NextGear(g0, b0[i]);
    g1 = NextGear(g1, b1[i]);
    g2 = NextGear(g2, b2[i]);
    g3 = NextGear(g3, b3[i]);
    if (std::min(std::min(g0, g1), std::min(g2, g3)) < kBelow) {
      if (g0 < kBelow) found[0].push_back(i);
      if (g1 < kBelow) found[1].push_back(quarter + i);
      if (g2 < kBelow) found[2].push_back(2 * quarter + i);
      if (g3 < kBelow) found[3].push_back(3 * quarter + i);
    }
  }
  // The last quarter takes the bytes left over.
  for (std::size_t i = 4 * quarter; i < length; ++i) {
    g3 = NextGear(g3, bytes[i]);
    if (g3 < kBelow) found[3].push_back(i);
  }
  for (const std::vector<std::size_t>& lane : found) {
    for (std::size_t i : lane) note(i);
  }
}

// An anchor of side s ends at `offset`: noted, and looked up in the other
// file's anchors.
void Aligner::Anchor(int s, std::uint64_t offset, std::uint64_t key) {
  SearchSide& side = side_[s];
  side.any_anchor = true;
  side.last_anchor = offset;
  const std::uint64_t start = offset + 1 - kMinimumAgreement;
  // Bounded memory: the oldest anchors go all at once.
  if (far_.full()) far_.Clear();
  std::uint32_t low;
  if (far_.NoteAndFind(s, key, start, true, low)) {
    const std::uint64_t other = AnchorTable::Near(low, w(1 - s).end());
    if (s == 0) {
      Consider(start, other, offset - side.base);
    } else {
      Consider(other, start, offset - side.base);
    }
  }
}

// Passes steps [d, end) of both files by their anchors alone: the threads
// find the anchors of pieces of each file, then they are taken in the order
// of their steps, as Step() would. Returns the step reached.
// A find usually ends the search soon after it (a block of a few KiB
// inserted or replaced), so the steps are read and hashed in rounds that
// start at kFirstFarRound and double up to a batch (from batch to batch of
// one search), and none far past the step that ends the search is read or
// hashed at all. Each round is read with the batch's `keep` and
// kSolidAgreement bytes past it, and the anchors are taken in the same
// order whatever the rounds, so every agreement measured and every find is
// the same as with one round a batch.
Outcome<std::uint64_t> Aligner::FarBatch(std::uint64_t d, std::uint64_t end, const std::uint64_t keep[2]) {
  const std::uint64_t threads = pool_ ? pool_->threads() : 1;
  // Of files, each thread reads the bytes it hashes itself (while they are
  // in its cache) and the windows only move on; and the next round is read
  // and hashed by the other threads while this one's anchors go through the
  // tables. Of a stream, the round is read into the window first.
  const bool reread = w(0).rereadable() && w(1).rereadable();
  FarRound rounds[2];
  // The pieces of the round, as far as each file reaches: of files, their
  // lengths; of a stream, its window once the round is read.
  const auto cut = [&](FarRound& round) {
    // As many pieces of each file as threads: two a thread, so that the
    // round waits little for a thread that runs late.
    const std::uint64_t per_file = threads;
    const std::uint64_t piece_length =
        std::max<std::uint64_t>(kSmallestFarPiece, (round.end - round.d + per_file - 1) / per_file);
    round.pieces.clear();
    for (int s = 0; s < 2; ++s) {
      const std::uint64_t first = side_[s].base + round.d;
      const std::uint64_t reach = reread ? *w(s).source().known_size() : w(s).end();
      const std::uint64_t last = std::min(side_[s].base + round.end, reach);
      for (std::uint64_t at = first; at < last; at += piece_length) {
        round.pieces.push_back(FarPiece{s, at, std::min(at + piece_length, last), {}, {}, std::nullopt});
      }
    }
  };
  // Plans the round from step `from`; of files, starts its hashing.
  const auto plan = [&](FarRound& round, std::uint64_t from) {
    round.d = from;
    round.end = std::min(end, from + far_round_);
    far_round_ = std::min<std::uint64_t>(2 * far_round_, kFarPiece * kFarPieces);
    if (!reread) return;
    cut(round);
    round.work = HashPieces(round, true);
    if (pool_) pool_->Start(round.pieces.size(), round.work);
  };
  // However this returns, no thread is left hashing a round of `rounds`.
  struct Join {
    WorkerPool* pool;
    ~Join() {
      if (pool) pool->Finish();
    }
  } join{pool_.get()};
  std::size_t now = 0;
  plan(rounds[now], d);
  for (;;) {
    FarRound& round = rounds[now];
    const std::uint64_t want[2] = {side_[0].base + round.end + kSolidAgreement,
                                   side_[1].base + round.end + kSolidAgreement};
    if (reread) {
      if (pool_) {
        pool_->Finish();
      } else {
        for (std::size_t k = 0; k < round.pieces.size(); ++k) round.work(k);
      }
    } else {
      // The gear hash of a round starts kGearSpan bytes before it.
      const std::uint64_t near[2] = {side_[0].base + round.d - kGearSpan, side_[1].base + round.d - kGearSpan};
      if (std::optional<Fault> fault = FillForSearch(keep, want, near)) return *fault;
      cut(round);
      HashWindows(round);
    }
    for (const FarPiece& piece : round.pieces) {
      if (piece.fault) return *piece.fault;
    }
    if (reread) {
      for (int s = 0; s < 2; ++s) w(s).Reach(keep[s], want[s]);
    }
    const bool more = round.end < end;
    if (more && reread) plan(rounds[1 - now], round.end);
    const std::optional<std::uint64_t> stopped = TakeAnchors(round);
    if (stopped || !more) return stopped ? *stopped : end;
    if (!reread) plan(rounds[1 - now], round.end);
    now = 1 - now;
  }
}

// The work of hashing a round's pieces, piece by piece: from the files
// (`reread`) or from the windows.
std::function<void(std::size_t)> Aligner::HashPieces(FarRound& round, bool reread) {
  return [this, &round, reread](std::size_t k) {
    FarPiece& piece = round.pieces[k];
    const std::size_t length = static_cast<std::size_t>(piece.to - piece.from);
    // The gear hash depends on the last 64 bytes only: start it that far
    // back (d is past kGearSpan here).
    const unsigned char* bytes;
    if (reread) {
      // From the page that holds the first byte of the warm-up, into a
      // buffer that starts on a page.
      thread_local PageBuffer buffer;
      const unsigned char* warm =
          ReadInto(buffer, w(piece.side).source(), piece.from - (kGearSpan - 1), piece.to, piece.fault);
      if (warm == nullptr) return;
      bytes = warm + (kGearSpan - 1);
    } else {
      bytes = w(piece.side).at(piece.from);
    }
    FindFarAnchors(bytes, length, [&](std::size_t i) {
      piece.anchors.push_back(FarFound{piece.from + i, GramEndingAt(bytes + i)});
    });
    // The first offset of the piece whose step is one before a multiple of
    // kShiftSample (the steps lie past kGearSpan here, so each gram is whole).
    const std::uint64_t step = piece.from - side_[piece.side].base;
    const std::uint64_t first = piece.from + (kShiftSample - 1 - step % kShiftSample) % kShiftSample;
    for (std::uint64_t at = first; at < piece.to; at += kShiftSample) {
      piece.samples.push_back(FarFound{at, GramEndingAt(bytes + (at - piece.from))});
    }
  };
}

void Aligner::HashWindows(FarRound& round) {
  round.work = HashPieces(round, false);
  if (pool_ && round.pieces.size() > 1) {
    pool_->Run(round.pieces.size(), round.work);
  } else {
    for (std::size_t k = 0; k < round.pieces.size(); ++k) round.work(k);
  }
}

// Takes a hashed round's anchors in the order of their steps, as Step()
// would; returns the step where the search ends, if it ends in the round.
std::optional<std::uint64_t> Aligner::TakeAnchors(const FarRound& round) {
  // Each file's anchors in order, kAnchorGap apart, as steps.
  std::vector<FarFound>* steps = far_steps_;
  std::vector<FarFound> samples[2];
  steps[0].clear();
  steps[1].clear();
  for (const FarPiece& piece : round.pieces) {
    const int s = piece.side;
    SearchSide& side = side_[s];
    for (const FarFound& found : piece.anchors) {
      if (side.any_anchor && found.offset < side.last_anchor + kAnchorGap) continue;
      side.any_anchor = true;
      side.last_anchor = found.offset;
      steps[s].push_back(FarFound{found.offset - side.base, found.key});
    }
    for (const FarFound& found : piece.samples) samples[s].push_back(FarFound{found.offset - side.base, found.key});
  }
  // The steps where the two files agree at the shift, by their samples.
  std::vector<std::uint64_t>& at_shift = far_shift_steps_;
  at_shift.clear();
  for (std::size_t a = 0, b = 0; a < samples[0].size() && b < samples[1].size();) {
    if (samples[0][a].offset < samples[1][b].offset) {
      ++a;
    } else if (samples[1][b].offset < samples[0][a].offset) {
      ++b;
    } else {
      if (samples[0][a].key == samples[1][b].key) at_shift.push_back(samples[0][a].offset);
      ++a, ++b;
    }
  }
  std::size_t next[2] = {0, 0}, next_shift = 0;
  for (;;) {
    const bool more0 = next[0] < steps[0].size(), more1 = next[1] < steps[1].size();
    // A sample at the shift is taken after the anchors of its step.
    if (next_shift < at_shift.size() && (!more0 || at_shift[next_shift] < steps[0][next[0]].offset) &&
        (!more1 || at_shift[next_shift] < steps[1][next[1]].offset)) {
      const std::uint64_t step = at_shift[next_shift++];
      if (best_ && step > limit_) return step;
      const std::uint64_t back = kMinimumAgreement - 1;
      Consider(side_[0].base + step - back, side_[1].base + step - back, step);
      continue;
    }
    if (!more0 && !more1) break;
    // The tables' slots for the anchors a few ahead, asked for early (as
    // in NearSteps()).
    for (int s = 0; s < 2; ++s) {
      if (next[s] + kFarAhead < steps[s].size()) {
        const std::uint64_t key = steps[s][next[s] + kFarAhead].key;
        far_.Prefetch(key);
      }
    }
    const int s = !more1 || (more0 && steps[0][next[0]].offset <= steps[1][next[1]].offset) ? 0 : 1;
    const FarFound& found = steps[s][next[s]++];
    if (best_ && found.offset > limit_) return found.offset;
    Anchor(s, side_[s].base + found.offset, found.key);
  }
  // Every anchor up to the limit was taken: the next round would only find
  // where to stop.
  if (best_ && round.end > limit_) return round.end;
  return std::nullopt;
}

// Fills the windows for the search; with the threads, each file's next
// bytes are read in pieces at once.
std::optional<Fault> Aligner::FillForSearch(const std::uint64_t keep[2], const std::uint64_t want[2],
                                            const std::uint64_t near[2]) {
  if (!pool_) return FillBoth(keep, want, near);
  struct Piece {
    int side;
    std::uint64_t from, to;
  };
  std::vector<Piece> pieces;
  std::uint64_t room[2];
  for (int s = 0; s < 2; ++s) {
    // A read at least a read's size long: where differences lie close
    // together, the next few are read with this one.
    const std::uint64_t ahead = w(s).end() < want[s] ? std::max(want[s], w(s).end() + options_.read_size) : want[s];
    room[s] = w(s).Prepare(keep[s], ahead, near[s]);
    // In pieces of at most kFarPiece, so that a read of a MiB or two of each
    // file is shared by the threads rather than made by two of them.
    const std::uint64_t piece = std::min<std::uint64_t>(options_.read_size, kFarPiece);
    for (std::uint64_t at = w(s).end(); at < room[s]; at += piece) {
      pieces.push_back(Piece{s, at, std::min<std::uint64_t>(at + piece, room[s])});
    }
  }
  std::vector<std::optional<Fault>> faults(pieces.size());
  const auto read = [&](std::size_t k) {
    const Piece& piece = pieces[k];
    faults[k] = ReadExactly(w(piece.side).source(), piece.from, w(piece.side).slot(piece.from),
                            static_cast<std::size_t>(piece.to - piece.from));
  };
  // A few KiB (where differences lie close together) are read at once
  // here, without waking the threads.
  std::uint64_t total = 0;
  for (const Piece& piece : pieces) total += piece.to - piece.from;
  if (total <= kSmallFill) {
    for (std::size_t k = 0; k < pieces.size(); ++k) read(k);
  } else {
    pool_->Run(pieces.size(), read);
  }
  for (const std::optional<Fault>& fault : faults) {
    if (fault) return fault;
  }
  for (int s = 0; s < 2; ++s) w(s).Commit(std::max(w(s).end(), room[s]));
  return std::nullopt;
}

// Where the files agree again after they stopped agreeing at at_.
Outcome<Resync> Aligner::Search() {
  for (int s = 0; s < 2; ++s) {
    side_[s] = SearchSide();
    side_[s].base = at_[s];
  }
  near_.Clear();
  far_.Clear();
  best_.reset();
  candidates_ = 0;
  far_round_ = kFirstFarRound;
  for (Stretch& stretch : seen_) stretch = Stretch();
  const std::uint64_t window = options_.window;
  for (std::uint64_t d = 0;;) {
    if (best_ && d > limit_) break;
    const bool ended[2] = {Exhausted(0, side_[0].base + d), Exhausted(1, side_[1].base + d)};
    if (ended[0] && ended[1]) {
      // Both files passed: the last place is their common tail, however
      // short (at least the two ends).
      const std::uint64_t end_i = w(0).end(), end_j = w(1).end();
      const std::uint64_t passed = std::max(end_i - side_[0].base, end_j - side_[1].base);
      const std::uint64_t lowest_i = WindowFloor(0, passed), lowest_j = WindowFloor(1, passed);
      const std::uint64_t tail = AgreeBefore(end_i, end_j, std::min(end_i - lowest_i, end_j - lowest_j));
      if (fault_) return *fault_;
      Resync last;
      last.i = end_i - tail;
      last.j = end_j - tail;
      last.agree = tail;
      last.solid = true;
      last.cost = std::max(last.i - side_[0].base, last.j - side_[1].base);
      Offer(last);
      break;
    }
    const bool near = d < kNearEnd;
    const std::uint64_t batch =
        near ? kNearEnd - d : kFarPiece * std::min(kFarPieces, pool_ ? pool_->threads() : 1u);
    std::uint64_t keep[2], want[2];
    for (int s = 0; s < 2; ++s) {
      const std::uint64_t here = side_[s].base + d;
      keep[s] = here > side_[s].base + window ? here - window : side_[s].base;
      keep[s] -= std::min(keep[s], kKeepBehind);
      want[s] = here + batch + kSolidAgreement;
    }
    if (near) {
      // NearSteps() reads each gram's first byte again.
      const std::uint64_t near_from[2] = {keep[0], keep[1]};
      if (std::optional<Fault> fault = FillForSearch(keep, want, near_from)) return *fault;
      NearSteps(d, d + batch);
    } else {
      Outcome<std::uint64_t> reached = FarBatch(d, d + batch, keep);
      if (!reached.ok()) return reached.fault();
      d = reached.value();
    }
    if (fault_) return *fault_;
    sink_.OnProgress(side_[0].base + d);
  }
  return *best_;
}

// How many bytes just before FILE1's offset i and FILE2's j agree, looking
// back at most `most` bytes; and how many from i and j on, up to `most`.
// Measured in pieces that grow from a few hundred bytes: bytes out of memory
// are read again, and most chance agreements are short.
constexpr std::uint64_t kFirstMeasure = 256;

std::uint64_t Aligner::AgreeBefore(std::uint64_t i, std::uint64_t j, std::uint64_t most) {
  std::uint64_t done = 0;
  for (std::uint64_t piece = kFirstMeasure; done < most; piece = std::min<std::uint64_t>(4 * piece, kSolidAgreement)) {
    const std::uint64_t n = std::min(piece, most - done);
    const unsigned char* first = Bytes(0, i - done - n, n);
    const unsigned char* second = Bytes(1, j - done - n, n);
    if (first == nullptr || second == nullptr) break;
    const std::size_t same = CommonBefore(first + n, second + n, static_cast<std::size_t>(n));
    done += same;
    if (same < n) break;
  }
  return done;
}

std::uint64_t Aligner::AgreeFrom(std::uint64_t i, std::uint64_t j, std::uint64_t most) {
  std::uint64_t done = 0;
  for (std::uint64_t piece = kFirstMeasure; done < most; piece = std::min<std::uint64_t>(4 * piece, kSolidAgreement)) {
    const std::uint64_t n = std::min(piece, most - done);
    const unsigned char* first = Bytes(0, i + done, n);
    const unsigned char* second = Bytes(1, j + done, n);
    if (first == nullptr || second == nullptr) break;
    const std::size_t same = FirstDifference(first, second, static_cast<std::size_t>(n));
    done += same;
    if (same < n) break;
  }
  return done;
}

// The lines of one file from the line that holds a hunk's start (or, for a
// hunk at the very end, the line before), if the window holds them.
bool Aligner::Capture(int s, std::uint64_t offset, std::uint64_t length, HunkContext& context) {
  std::uint64_t shown = offset;
  if (length == 0 && Exhausted(s, offset) && offset > 0) shown = offset - 1;
  context.line_offset = shown & ~std::uint64_t{15};
  const std::uint64_t from = context.line_offset;
  const std::uint64_t to = std::min<std::uint64_t>(from + sizeof context.bytes, w(s).end());
  if (from < w(s).begin()) return false;
  if (to < from + sizeof context.bytes && !w(s).ended()) return false;
  context.count = static_cast<std::size_t>(to > from ? to - from : 0);
  if (context.count > 0) {
    const unsigned char* bytes = Bytes(s, from, context.count);
    if (bytes == nullptr) return false;
    std::memcpy(context.bytes, bytes, context.count);
  }
  return true;
}

void Aligner::Emit(const Hunk& hunk, const HunkContext* saved_first, const HunkContext* saved_second) {
  if (stop_) return;
  summary_.Count(hunk);
  if (options_.want_context) {
    HunkContext context[2];
    const HunkContext* shown[2] = {saved_first, saved_second};
    const std::uint64_t offsets[2] = {hunk.first_offset, hunk.second_offset};
    const std::uint64_t lengths[2] = {hunk.first_length, hunk.second_length};
    for (int s = 0; s < 2; ++s) {
      if (shown[s] == nullptr && Capture(s, offsets[s], lengths[s], context[s])) shown[s] = &context[s];
    }
    sink_.OnHunk(hunk, shown[0], shown[1]);
  } else {
    sink_.OnHunk(hunk, nullptr, nullptr);
  }
  const std::uint64_t total = summary_.hunks[0] + summary_.hunks[1] + summary_.hunks[2];
  if ((options_.max_hunks != 0 && total >= options_.max_hunks) || !sink_.WantsMore()) {
    stop_ = true;
    summary_.stopped = true;
  }
}

// Hands over the hunk from at_ to the resync, split where it is short.
void Aligner::CloseHunk(const Resync& resync) {
  const std::uint64_t n = resync.i - at_[0], m = resync.j - at_[1];
  const bool held = at_[0] >= w(0).begin() && at_[1] >= w(1).begin();
  const unsigned char* first = nullptr;
  const unsigned char* second = nullptr;
  if (n > 0 && m > 0 && n * m <= kRefineCells && held) {
    first = Bytes(0, at_[0], n);
    second = Bytes(1, at_[1], m);
  }
  if (first != nullptr && second != nullptr) {
    std::uint64_t in_hunks = 0;
    for (const Hunk& hunk : RefineHunk(first, static_cast<std::size_t>(n), at_[0],
                                       second, static_cast<std::size_t>(m), at_[1])) {
      in_hunks += hunk.first_length;
      // The first part starts where the hunk does; its lines were kept.
      const bool at_start = hunk.first_offset == at_[0] && hunk.second_offset == at_[1];
      Emit(hunk, at_start ? StartContext(0) : nullptr, at_start ? StartContext(1) : nullptr);
    }
    // The equal bytes between the parts.
    summary_.matched_bytes += n - in_hunks;
  } else if (n > 0 || m > 0) {
    Emit(Hunk{at_[0], n, at_[1], m}, StartContext(0), StartContext(1));
  }
}

Outcome<AlignSummary> Aligner::Run() {
  for (;;) {
    for (int s = 0; s < 2; ++s) {
      // After a long hunk in the other file, this one goes on from far
      // behind its window's front (or from bytes that the far search only
      // hashed): Agree() reads them again from there.
      if (at_[s] < w(s).near_begin()) w(s).ReadAgainFrom(at_[s]);
    }
    if (std::optional<Fault> fault = Agree()) return *fault;
    outlast_budget_ = std::min<std::uint64_t>(outlast_budget_ + (at_[0] - budget_from_) / kOutlastShare,
                                              options_.window);
    budget_from_ = at_[0];
    if (Exhausted(0, at_[0]) && Exhausted(1, at_[1])) break;
    summary_.differ = true;
    if (options_.stop_at_first_difference) {
      summary_.stopped = true;
      return summary_;
    }
    Resync resync;
    if (Exhausted(0, at_[0]) || Exhausted(1, at_[1])) {
      // One file has ended: the rest of the other is its tail.
      const int rest = Exhausted(0, at_[0]) ? 1 : 0;
      if (options_.want_context) {
        start_context_held_[0] = Capture(0, at_[0], rest == 0, start_context_[0]);
        start_context_held_[1] = Capture(1, at_[1], rest == 1, start_context_[1]);
      }
      if (std::optional<Fault> fault = w(rest).Finish()) return *fault;
      resync = Resync{w(0).end(), w(1).end(), 0, true, 0};
    } else {
      // TryNearby() and the lines see the same bytes however far Agree()
      // read.
      std::uint64_t keep[2], want[2];
      for (int s = 0; s < 2; ++s) {
        keep[s] = at_[s] - std::min(at_[s], kKeepBehind);
        want[s] = at_[s] + kNearbyReach + kSolidAgreement;
      }
      if (std::optional<Fault> fault = FillForSearch(keep, want, keep)) return *fault;
      if (options_.want_context) {
        start_context_held_[0] = Capture(0, at_[0], 1, start_context_[0]);
        start_context_held_[1] = Capture(1, at_[1], 1, start_context_[1]);
      }
      if (std::optional<Resync> at_shift = TryAtShift()) {
        resync = *at_shift;
      } else if (std::optional<Resync> nearby = TryNearby()) {
        resync = *nearby;
      } else {
        Outcome<Resync> found = Search();
        if (!found.ok()) return found.fault();
        resync = found.value();
        outlast_budget_ -= std::min(outlast_budget_, limit_ - std::min(limit_, exact_limit_));
      }
    }
    CloseHunk(resync);
    if (fault_) return *fault_;
    if (stop_) return summary_;
    at_[0] = resync.i + resync.agree;
    at_[1] = resync.j + resync.agree;
    summary_.matched_bytes += resync.agree;
  }
  for (int s = 0; s < 2; ++s) {
    if (std::optional<Fault> fault = w(s).Finish()) return *fault;
  }
  summary_.first_size = w(0).end();
  summary_.second_size = w(1).end();
  return summary_;
}

}  // namespace

Outcome<AlignSummary> Align(ByteSource& first, ByteSource& second, const AlignOptions& options,
                            HunkSink& sink) {
  AlignOptions checked = options;
  checked.window = std::min(std::max(checked.window, kSmallestWindow), kLargestWindow);
  checked.read_size = std::max<std::size_t>(checked.read_size, 1);
  Aligner aligner(first, second, checked, sink);
  return aligner.Run();
}

}  // namespace dumpdiff
