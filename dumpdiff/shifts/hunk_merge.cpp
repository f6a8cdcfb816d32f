#include "shifts/hunk_merge.h"

namespace dumpdiff {

HunkMerger::HunkMerger(std::uint64_t gap, std::uint64_t max_hunks, HunkSink& next)
    : gap_(gap), max_hunks_(max_hunks), next_(next) {}

void HunkMerger::OnHunk(const Hunk& hunk, const HunkContext* first, const HunkContext* second) {
  if (stopped_) return;
  if (held_) {
    // The hunks come in order and never touch: the stretch between is at
    // least one byte, of the same length in both files.
    const std::uint64_t held_end = hunk_.first_offset + hunk_.first_length;
    if (hunk.first_offset - held_end <= gap_) {
      hunk_.first_length = hunk.first_offset + hunk.first_length - hunk_.first_offset;
      hunk_.second_length = hunk.second_offset + hunk.second_length - hunk_.second_offset;
      return;
    }
    Pass();
    if (max_hunks_ != 0 && counted_.total_hunks() >= max_hunks_) {
      // One more is known to come: it is past the limit.
      stopped_ = true;
      return;
    }
  }
  held_ = true;
  hunk_ = hunk;
  const HunkContext* given[2] = {first, second};
  for (int s = 0; s < 2; ++s) {
    has_context_[s] = given[s] != nullptr;
    if (given[s] != nullptr) context_[s] = *given[s];
  }
}

void HunkMerger::Pass() {
  held_ = false;
  counted_.Count(hunk_);
  passed_end_ = hunk_.first_offset + hunk_.first_length;
  next_.OnHunk(hunk_, has_context_[0] ? &context_[0] : nullptr, has_context_[1] ? &context_[1] : nullptr);
}

AlignSummary HunkMerger::Finish(const AlignSummary& aligned) {
  if (held_ && !stopped_) Pass();
  return SummaryOfHandedOn(aligned, counted_, stopped_, passed_end_);
}

Outcome<AlignSummary> AlignMerged(ByteSource& first, ByteSource& second, const AlignOptions& options,
                                  std::uint64_t gap, HunkSink& sink) {
  // Only whether the files differ: nothing to join.
  if (options.stop_at_first_difference) return Align(first, second, options, sink);
  AlignOptions unlimited = options;
  unlimited.max_hunks = 0;
  HunkMerger merger(gap, options.max_hunks, sink);
  Outcome<AlignSummary> aligned = Align(first, second, unlimited, merger);
  if (!aligned.ok()) return aligned;
  return merger.Finish(aligned.value());
}

}  // namespace dumpdiff
