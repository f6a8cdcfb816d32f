// Neighbouring hunks joined where one changed hunk over both and the equal
// bytes between them costs less than the two (a hunk's cost being its
// longer side), as the aligner hands them over: an insertion and a deletion
// close together are one substitution.
//
// Whether two neighbours join follows from their sides alone. Of hunks A
// and B with g equal bytes between them, the join costs
// max(nA + g + nB, mA + g + mB) against max(nA, mA) + max(nB, mB): it is
// cheaper only where one hunk has more bytes of FILE1 and the other more of
// FILE2, by more than g each. A join may make the one before it joinable,
// so the hunks wait on a stack until none of them can join again: a hunk of
// two equal sides never joins, nor one whose sides differ by no more than
// the equal bytes after it. At most kMostHeldHunks wait (shape.h). The
// list is a function of the aligner's, the same on every thread count and
// for streams. Align() hands its hunks over through one.
#pragma once

#include <cstdint>
#include <deque>

#include "compare/hunk.h"
#include "shifts/align.h"

namespace dumpdiff {

// The cost of hunk `a` and `b` joined, with the equal bytes between them:
// the longer side of the join.
std::uint64_t JoinedCost(const Hunk& a, const Hunk& b);

// Whether `a` and its next neighbour `b` are cheaper as one changed hunk.
bool JoinIsCheaper(const Hunk& a, const Hunk& b);

// A changed hunk over `a`, `b` and the equal bytes between them.
Hunk Joined(const Hunk& a, const Hunk& b);

// Joins the hunks the aligner hands over (in order, never touching) where
// that is cheaper, and hands the result on to `next` as soon as no later
// hunk can change it. A joined hunk goes on with the lines of its first
// part. With `max_hunks`, the limit counts the hunks handed on: once that
// many went on, it asks the aligner to stop (as the aligner's own limit
// does: the summary then says it stopped).
class NeighbourJoiner final : public HunkSink {
 public:
  NeighbourJoiner(std::uint64_t max_hunks, HunkSink& next);

  void OnHunk(const Hunk& hunk, const HunkContext* first, const HunkContext* second) override;
  void OnProgress(std::uint64_t passed) override { next_.OnProgress(passed); }
  // The files agree from the last hunk up to FILE1's `offset`: the next
  // hunk starts there or later, and the hunks held go on once it is too far
  // for them to join (without it, a hunk would wait for the next however
  // far off).
  void AgreesTo(std::uint64_t offset);
  bool WantsMore() const override { return !stopped_ && next_.WantsMore(); }

  // Once the aligner has ended without a fault: the hunks held go on, and
  // the aligner's summary comes back counted in the hunks handed on (the
  // equal bytes a join took in are no longer matched ones).
  AlignSummary Finish(const AlignSummary& aligned);

 private:
  struct Held {
    Hunk hunk;
    HunkContext context[2];
    bool has_context[2] = {false, false};
  };
  // Hands on the `count` oldest hunks held.
  void Pass(std::size_t count);
  void PassOne(const Hunk& hunk, const HunkContext* first, const HunkContext* second);

  std::uint64_t max_hunks_;  // 0: every one
  HunkSink& next_;
  // No two neighbours here are cheaper joined; the front ones go on first.
  std::deque<Held> held_;
  bool stopped_ = false;
  AlignSummary counted_;          // of the hunks handed on
  std::uint64_t passed_end_ = 0;  // FILE1's offset just past the last hunk handed on
};

}  // namespace dumpdiff
