// The resynchronisation search: where the files agree again after they
// stopped agreeing at at[0] and at[1], when the nearby tries found nothing.
//
// The search passes both files a step at a time (step d: byte at[0] + d of
// FILE1 and at[1] + d of FILE2), noting fingerprints in two tables and
// looking each up in the other file's notes:
//   - the near reach (NearSteps; BothSteps at each step where both files
//     hold a whole gram, Step otherwise): for the first kNearReach steps the
//     fingerprint of every position's kMinimumAgreement bytes goes into the
//     near table, so that any agreement that starts there is found at the
//     step of its cost; the anchors among them go into the far table;
//   - past it (FarBatch, TakeAnchors), only the far anchors, hashed by the
//     threads in rounds and taken in the order of their steps.
// Both also compare the files at the shift where they stopped agreeing:
// at every near step, and every kShiftSample far steps by the fingerprints
// that the threads make with the anchors.
// Each match is a candidate (Consider): verified byte for byte, extended
// back to the start of its agreement and measured forward, then weighed
// against the best so far (Offer, with Better() and SearchLimit() of
// resync.h, and MeasureTie() of tie.h). The search ends at the limit its
// best find sets (past a short agreement, further by anchors only:
// OutlastLimit()), or where both files end, whose common tail is then the
// last candidate. How far back a candidate may lie is set by the step at
// which it is found (a window back), never by how far a window has read,
// so that the list is the same for every thread count and for a stream.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "shifts/align_options.h"
#include "shifts/far_anchors.h"
#include "shifts/fibonacci_hash.h"
#include "shifts/file_pair.h"
#include "shifts/fingerprint_table.h"
#include "shifts/resync.h"
#include "shifts/shape.h"
#include "shifts/speed.h"
#include "source/fault.h"

namespace dumpdiff {

// An anchor found by a thread: where it ends and its gram's fingerprint.
struct FarFound {
  std::uint64_t offset, key;
};

// What the searches of one comparison reuse, made once: the tables (large,
// cleared by each search only where it filled them) and scratch space.
struct SearchTables {
  // `lean`: the far table sparse.
  SearchTables(ByteSource& first, ByteSource& second, std::size_t window, bool lean = false);
  NearTable near;  // every position of the near reach
  FingerprintTable far;   // the anchors
  std::vector<FarFound> steps[2];  // a far round's anchors of each file, as steps
  std::vector<FarFound> samples[2];     // and its samples at the shift (kShiftSample)
  std::vector<std::uint64_t> at_shift;  // and the steps where the two agree
};

// One search, made for it and dropped after it: all its state is here.
class Search {
 public:
  // `outlast_budget`: the steps it may look further past a short agreement;
  // `progress` is told FILE1's offset that it has passed, batch by batch.
  Search(FilePair& files, SearchTables& tables, const ProgressReport& progress, const std::uint64_t at[2],
         std::uint64_t outlast_budget);
  // Where the files agree again; every search finds a place (at least the
  // two ends).
  Outcome<Resync> Run();
  // After Run(): the steps of the budget that its limit took.
  std::uint64_t further() const { return limit_ - std::min(limit_, exact_limit_); }

 private:
  // Per file, what the search knows while it passes the bytes.
  struct Side {
    std::uint64_t gear = 0;
    Gram gram;
    std::uint64_t last_anchor = 0;
    bool any_anchor = false;
  };
  // An agreement measured already, by diagonal (FILE2's offset less
  // FILE1's): FILE1's [i, end_i) on it.
  struct MeasuredAgreement {
    bool used = false;
    std::uint64_t diagonal = 0, i = 0, end_i = 0;
  };
  // A round of FarBatch(): steps [d, end) of both files, in pieces whose
  // anchors the threads find.
  struct FarPiece {
    int side;
    std::uint64_t from, to;
    std::vector<FarFound> anchors;
    std::vector<FarFound> samples;  // the grams that end every kShiftSample steps
  };
  struct FarRound {
    std::uint64_t d = 0, end = 0;
    bool threaded = false;  // hashed by the threads, else by the caller
    std::vector<FarPiece> pieces;
    WorkerPool::FallibleWork work;
  };

  bool Done(std::uint64_t d) const { return best_ && (d > limit_ || settled_); }
  // Whether, at step d, no place the search could still find would beat
  // its best (then Done() from here on): past a short agreement, every
  // place as cheap has been seen by SearchLimit() of a solid one, and only
  // one that outlasts it could win. Such a place agrees over the
  // kMinimumAgreement + 1 bytes that end where the best's agreement ends,
  // in one file, at another shift in the other; where neither file holds
  // them as far as the limit lets the search see, the search is settled.
  Outcome<bool> Settles(std::uint64_t d);
  // The near reach, steps [d, end); returns the step reached.
  Outcome<std::uint64_t> NearSteps(std::uint64_t d, std::uint64_t end);
  // A stretch of the near reach's steps, fingerprinted ahead of their table
  // work: at each step, each file's gram fingerprint, its table slot and
  // whether an anchor ends there.
  struct NearStretch {
    std::uint64_t keys[kNearStretch][2];
    std::uint32_t indices[kNearStretch][2];
    bool anchors[kNearStretch][2];
  };
  void Fingerprint(std::uint64_t d, const std::uint64_t held[2], NearStretch& out);
  Outcome<bool> PassStretch(std::uint64_t& d, std::uint64_t count, const std::uint64_t held[2],
                            const NearStretch& stretch);
  // `every`: the gram is looked up at its position, not only at an anchor.
  std::optional<Fault> Step(int s, std::uint64_t d, std::uint64_t key, bool anchor, bool every);
  std::optional<Fault> BothSteps(std::uint64_t d, const std::uint64_t key[2], const std::uint32_t index[2],
                                const bool anchor[2]);
  std::optional<Fault> AnchorStep(int s, std::uint64_t d, std::uint64_t key);
  // The steps' bounds that NearSteps() tests at every step, as plain
  // values: set again after each find and each read that may move them.
  void Refresh();
  std::optional<Fault> Anchor(int s, std::uint64_t offset, std::uint64_t key);
  // Past the near reach, steps [d, end); returns the step reached.
  Outcome<std::uint64_t> FarBatch(std::uint64_t d, std::uint64_t end, const std::uint64_t keep[2]);
  void CutRound(FarRound& round, bool reread) const;
  WorkerPool::FallibleWork HashPieces(FarRound& round, bool reread);
  // Takes a hashed round's anchors in the order of their steps; the step
  // where the search ends, if it ends in the round.
  Outcome<std::optional<std::uint64_t>> TakeAnchors(const FarRound& round);
  // The first offset of file s that a candidate found at `step` may have.
  std::uint64_t WindowFloor(int s, std::uint64_t step) const {
    const std::uint64_t window = files_.options().window;
    return base_[s] + (step > window ? step - window : 0);
  }
  std::optional<Fault> Consider(std::uint64_t i, std::uint64_t j, std::uint64_t step) {
    if (!Worth(i, j, step)) return std::nullopt;
    return Measure(i, j, step);
  }
  // Whether a match at i and j found at `step` is one to measure: most are
  // not (past the candidates, out of the window, or on a stretch measured
  // already), and this is asked at nearly every step of repetitive bytes.
  bool Worth(std::uint64_t i, std::uint64_t j, std::uint64_t step) const;
  std::optional<Fault> Measure(std::uint64_t i, std::uint64_t j, std::uint64_t step);
  [[nodiscard]] std::optional<Fault> Offer(const Resync& candidate);
  // The other file's offset that a table's low 32 bits name.
  std::uint64_t Widen(int other, std::uint32_t low) {
    return FingerprintTable::WidenOffset(low, files_.window(other).end());
  }

  FilePair& files_;
  SearchTables& tables_;
  const ProgressReport& progress_;
  const std::uint64_t base_[2];  // where the hunk starts in each file
  Side side_[2];
  std::optional<Resync> best_;
  std::uint64_t limit_ = 0;        // the search goes on to this step while it has a find
  std::uint64_t exact_limit_ = 0;  // and looks at every position up to this one
  bool settled_ = false;           // Settles() found that the best stays
  bool settle_tried_ = false;      // Settles() looked, for this best
  const std::uint64_t outlast_budget_;
  unsigned candidates_ = 0;
  std::uint64_t far_round_;  // the steps hashed in the next round of FarBatch()
  // Refresh(): the last step before Done(), the last at which every gram
  // is looked up, and the first at which both files have ended.
  std::uint64_t stop_after_ = 0, every_until_ = 0, both_ends_ = 0;
  MeasuredAgreement seen_[1u << kSeenBits];
};

inline bool Search::Worth(std::uint64_t i, std::uint64_t j, std::uint64_t step) const {
  // Repetitive bytes offer the same agreement at every byte of it: each
  // stretch is looked at once, from its start. (The test that turns most
  // away, first.)
  const std::uint64_t diagonal = j - i;
  const MeasuredAgreement& seen = seen_[FibonacciSlot(diagonal, 64 - kSeenBits)];
  if (seen.used && seen.diagonal == diagonal && i >= seen.i && i < seen.end_i) return false;
  if (candidates_ >= kMostCandidates) return false;
  // No longer in the window (or a stale table entry that names no byte).
  if (i < WindowFloor(0, step) || j < WindowFloor(1, step)) return false;
  return i + kMinimumAgreement <= files_.window(0).end() && j + kMinimumAgreement <= files_.window(1).end();
}

}  // namespace dumpdiff
