// The resynchronisation search: where the files agree again after they
// stopped agreeing at at[0] and at[1], when the nearby tries found nothing.
//
// The search passes both files a step at a time (step d: byte at[0] + d of
// FILE1 and at[1] + d of FILE2), noting fingerprints in two tables and
// looking each up in the other file's notes:
//   - the near reach (NearSteps, Step): for the first kNearReach steps the
//     fingerprint of every position's kMinimumAgreement bytes goes into the
//     near table, so that any agreement that starts there is found at the
//     step of its cost; the anchors among them go into the far table;
//   - past it (FarBatch, TakeAnchors), only the far anchors, hashed by the
//     threads in rounds and taken in the order of their steps.
// Each match is a candidate (Consider): verified byte for byte, extended
// back to the start of its agreement and measured forward, then weighed
// against the best so far (Offer, with Better() and SearchLimit() of
// resync.h). The search ends at the limit its best find sets, or where both
// files end, whose common tail is then the last candidate.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "shifts/align.h"
#include "shifts/far_anchors.h"
#include "shifts/file_pair.h"
#include "shifts/fingerprint_table.h"
#include "shifts/resync.h"
#include "shifts/shape.h"
#include "source/fault.h"

namespace dumpdiff {

// An anchor found by a thread: where it ends and its gram's fingerprint.
struct FarFound {
  std::uint64_t offset, key;
};

// What the searches of one comparison reuse, made once: the tables (large,
// cleared by each search only where it filled them) and scratch space.
struct SearchTables {
  SearchTables(ByteSource& first, ByteSource& second, std::size_t window);
  FingerprintTable near;  // every position of the near reach
  FingerprintTable far;   // the anchors
  std::vector<FarFound> steps[2];  // a far round's anchors of each file, as steps
};

// One search, made for it and dropped after it: all its state is here.
class Search {
 public:
  Search(FilePair& files, SearchTables& tables, HunkSink& sink, const std::uint64_t at[2]);
  // Where the files agree again; every search finds a place (at least the
  // two ends).
  Outcome<Resync> Run();

 private:
  // Per file, what the search knows while it passes the bytes.
  struct Side {
    std::uint64_t gear = 0;
    Gram gram;
    std::uint64_t last_anchor = 0;
    bool any_anchor = false;
  };
  // An agreement looked at, by diagonal (FILE2's offset less FILE1's).
  struct Stretch {
    bool used = false;
    std::uint64_t diagonal = 0, i = 0, end_i = 0;
  };
  // A round of FarBatch(): steps [d, end) of both files, in pieces whose
  // anchors the threads find.
  struct FarPiece {
    int side;
    std::uint64_t from, to;
    std::vector<FarFound> anchors;
  };
  struct FarRound {
    std::uint64_t d = 0, end = 0;
    std::vector<FarPiece> pieces;
    WorkerPool::FallibleWork work;
  };

  bool Done(std::uint64_t d) const { return best_ && d > limit_; }
  // The near reach, steps [d, end); returns the step reached.
  Outcome<std::uint64_t> NearSteps(std::uint64_t d, std::uint64_t end);
  std::optional<Fault> Step(int s, std::uint64_t d, std::uint64_t key, bool anchor);
  std::optional<Fault> Anchor(int s, std::uint64_t offset, std::uint64_t key);
  // Past the near reach, steps [d, end); returns the step reached.
  Outcome<std::uint64_t> FarBatch(std::uint64_t d, std::uint64_t end, const std::uint64_t keep[2]);
  void CutRound(FarRound& round, bool reread) const;
  WorkerPool::FallibleWork HashPieces(FarRound& round, bool reread);
  // Takes a hashed round's anchors in the order of their steps; the step
  // where the search ends, if it ends in the round.
  Outcome<std::optional<std::uint64_t>> TakeAnchors(const FarRound& round);
  std::optional<Fault> Consider(std::uint64_t i, std::uint64_t j);
  void Offer(const Resync& candidate);
  // The other file's offset that a table's low 32 bits name.
  std::uint64_t Widen(int other, std::uint32_t low) {
    return FingerprintTable::WidenOffset(low, files_.window(other).end());
  }

  FilePair& files_;
  SearchTables& tables_;
  HunkSink& sink_;
  const std::uint64_t base_[2];  // where the hunk starts in each file
  Side side_[2];
  std::optional<Resync> best_;
  std::uint64_t limit_ = 0;  // the search goes on to this step while it has a find
  unsigned candidates_ = 0;
  std::uint64_t far_round_;  // the steps hashed in the next round of FarBatch()
  Stretch seen_[1u << kSeenBits];
};

}  // namespace dumpdiff
