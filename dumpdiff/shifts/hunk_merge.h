// --merge GAP with --shifts: hunks at most GAP equal bytes apart joined into
// one, between the aligner and the sink that prints.
//
// The equal stretch between two hunks has the same length in both files, so
// GAP means the same on both sides. A joined hunk covers both sides of every
// hunk it joins and the equal bytes between them: a changed hunk, whatever
// the kinds joined (its two sides may differ in length). GAP 0 joins nothing,
// since no two hunks touch.
#pragma once

#include <cstdint>

#include "compare/hunk.h"
#include "shifts/align.h"

namespace dumpdiff {

// Joins the hunks the aligner hands over and hands the joined ones on to
// `next`, each once the next hunk lies farther than GAP from it (or at the
// end: Finish()). A joined hunk goes on with the lines of its first part,
// which hold its start in both files. With `max_hunks`, the limit counts the
// joined hunks: once that many went on and one more is known to come, the
// merger asks the aligner to stop.
class HunkMerger final : public HunkSink {
 public:
  HunkMerger(std::uint64_t gap, std::uint64_t max_hunks, HunkSink& next);

  void OnHunk(const Hunk& hunk, const HunkContext* first, const HunkContext* second) override;
  void OnProgress(std::uint64_t passed) override { next_.OnProgress(passed); }
  bool WantsMore() const override { return !stopped_; }

  // Once the aligner has ended without a fault: the hunk in hand goes on,
  // and the aligner's summary comes back counted in joined hunks (the equal
  // bytes a hunk took in are no longer matched ones).
  AlignSummary Finish(const AlignSummary& aligned);

 private:
  void Pass();  // hands the hunk in hand on to `next_`

  std::uint64_t gap_;
  std::uint64_t max_hunks_;  // 0: every one
  HunkSink& next_;
  bool held_ = false;  // a hunk is in hand
  Hunk hunk_;
  HunkContext context_[2];
  bool has_context_[2] = {false, false};
  bool stopped_ = false;
  AlignSummary counted_;            // of the hunks handed on
  std::uint64_t passed_end_ = 0;    // FILE1's offset just past the last hunk handed on
};

// Align() with hunks at most `gap` equal bytes apart joined; options.max_hunks
// counts the joined hunks. A fault of either source ends it as it does
// Align().
Outcome<AlignSummary> AlignMerged(ByteSource& first, ByteSource& second, const AlignOptions& options,
                                  std::uint64_t gap, HunkSink& sink);

}  // namespace dumpdiff
