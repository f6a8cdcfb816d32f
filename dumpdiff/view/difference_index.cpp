/*
 * Keeps the differences of the current run in a deque, in file order, beside a sparse list of
 * checkpoints that outlives a restart. The comparison calls Restart, Add and Complete; each added
 * hunk moves the frontier forward, and now and then the equal stretch before it leaves
 * checkpoints. Queries answer from the deque where it reaches, and some fall back on two
 * neighbouring checkpoints with the same count of differences before them, which means that the
 * bytes between agree. Failing both, Lookup names the place for a new run. Nothing here locks, so
 * threads that share an index must do it themselves.
 */
#include "view/difference_index.h"

#include <algorithm>

namespace dumpdiff {
namespace {

std::uint64_t SideOffset(const Place& p, int side) { return side == 0 ? p.first : p.second; }
std::uint64_t SideOffset(const Hunk& h, int side) { return side == 0 ? h.first_offset : h.second_offset; }
std::uint64_t SideLength(const Hunk& h, int side) { return side == 0 ? h.first_length : h.second_length; }

// The place of column k (from 0) inside difference d.
Place InsideDifference(const Difference& d, std::uint64_t k) {
  // The shorter side stops at its end while the column goes on: with 3 bytes against 5, k = 4
  // gives first + 3, second + 4 and column + 4.
  return Place{d.hunk.first_offset + std::min(k, d.hunk.first_length),
               d.hunk.second_offset + std::min(k, d.hunk.second_length), d.column + k, d.number};
}

}  // namespace

DifferenceIndex::DifferenceIndex(IndexLimits limits) : limits_(limits), stride_(limits.first_stride) {
  // The place at zero stays first for good, so the searches below can step back one from
  // upper_bound without a test.
  checkpoints_.push_back(Place{});
}

void DifferenceIndex::Restart(const Place& p) {
  dense_start_ = p;
  dense_.clear();
  frontier_ = p;
  // Checkpoints and the known end survive a restart; a run begun at that very end has nothing left
  // to compare and is complete at once.
  complete_ = end_ && *end_ == p;
}

void DifferenceIndex::Add(const Difference& d) {
  const Place& last = checkpoints_.back();
  // Only before a difference's first hunk: a run started between the hunks
  // of one difference would number them anew.
  if (d.opens && d.column >= last.column + stride_ && frontier_.column >= last.column) {
    // The equal stretch before d, from the end of the difference before it:
    // its two ends are both places to start again from.
    if (frontier_.column > last.column) Checkpoint(frontier_);
    const std::uint64_t stretch = d.column - frontier_.column;
    // With a margin of 4096, a stretch of 10000 columns puts this 5904 after the frontier; a
    // stretch of 1000 puts it on the frontier itself, and the test below then adds no second
    // checkpoint.
    const Place near = Forward(frontier_, stretch - std::min(stretch, limits_.margin));
    // The list's end is read anew, since the push above may have moved the vector's storage and
    // left `last` dangling.
    if (near.column > checkpoints_.back().column) Checkpoint(near);
  }
  dense_.push_back(d);
  frontier_ = d.after();
  // Cutting to half leaves room, so that a full deque is not trimmed again at each addition.
  if (dense_.size() > limits_.most_differences) DropFront(limits_.most_differences / 2);
}

void DifferenceIndex::Complete(const Place& end) {
  complete_ = true;
  end_ = end;
  // The tail after the last difference is equal, so both its ends are recorded whatever the
  // stride; a rerun that ends at the same place adds neither twice.
  if (frontier_.column > checkpoints_.back().column) Checkpoint(frontier_);
  if (end.column > checkpoints_.back().column) Checkpoint(end);
}

void DifferenceIndex::DropFront(std::size_t keep) {
  while (dense_.size() > keep) {
    // What is kept now begins after the dropped hunk, so the start must move with it or the
    // queries would take the hole for equal bytes.
    dense_start_ = dense_.front().after();
    dense_.pop_front();
  }
}

void DifferenceIndex::DropBefore(std::uint64_t column, std::size_t keep_behind) {
  // Finds the first difference ending after the column, so one that the column lies inside counts
  // as ahead and is not dropped.
  const auto ahead = std::upper_bound(dense_.begin(), dense_.end(), column, [](std::uint64_t c, const Difference& d) {
    return c < d.column + d.columns();
  });
  std::size_t behind = static_cast<std::size_t>(ahead - dense_.begin());
  while (behind > keep_behind) {
    dense_start_ = dense_.front().after();
    dense_.pop_front();
    --behind;
  }
}

void DifferenceIndex::Checkpoint(const Place& p) {
  // Columns must rise from one checkpoint to the next, because the lookups are binary searches;
  // Add and Complete test this before they call.
  checkpoints_.push_back(p);
  if (checkpoints_.size() > limits_.most_checkpoints) Thin();
}

// Twice the stride, keeping of each pair of checkpoints that bounds an equal
// stretch both ends, so that what is known to agree stays known.
void DifferenceIndex::Thin() {
  stride_ *= 2;
  std::vector<Place> kept;
  kept.push_back(checkpoints_[0]);
  for (std::size_t k = 1; k < checkpoints_.size(); ++k) {
    const bool last = k + 1 == checkpoints_.size();
    // The last checkpoint stays however near it is, since Add and Complete measure from it.
    if (!last && checkpoints_[k].column < kept.back().column + stride_) continue;
    const Place& before = checkpoints_[k - 1];
    // Brings back the near end of an equal stretch: with the new stride 16 and checkpoints at 0,
    // 10 and 18, the 10 is skipped at first, then kept along with 18 if both have the same count
    // before them.
    if (before.column > kept.back().column && before.before == checkpoints_[k].before) kept.push_back(before);
    kept.push_back(checkpoints_[k]);
  }
  checkpoints_.swap(kept);
}

std::size_t DifferenceIndex::CheckpointAt(std::uint64_t column) const {
  const auto after = std::upper_bound(checkpoints_.begin(), checkpoints_.end(), column,
                                      [](std::uint64_t c, const Place& p) { return c < p.column; });
  return static_cast<std::size_t>(after - checkpoints_.begin()) - 1;
}

Place DifferenceIndex::CheckpointBeforeColumn(std::uint64_t column) const {
  return checkpoints_[CheckpointAt(column)];
}

Place DifferenceIndex::CheckpointBeforeNumber(std::uint64_t number) const {
  // Of two checkpoints with equal counts the later is taken: for counts 0, 5, 5, 9 and number 7 it
  // is the second 5, from which differences 5 and 6 are passed first.
  const auto after = std::upper_bound(checkpoints_.begin(), checkpoints_.end(), number,
                                      [](std::uint64_t n, const Place& p) { return n < p.before; });
  return *(after - 1);
}

Place DifferenceIndex::CheckpointBeforeByte(int side, std::uint64_t offset) const {
  const auto after = std::upper_bound(checkpoints_.begin(), checkpoints_.end(), offset,
                                      [side](std::uint64_t o, const Place& p) { return o < SideOffset(p, side); });
  return *(after - 1);
}

AlignmentSpan DifferenceIndex::Lookup(std::uint64_t column, std::uint64_t width, std::optional<Place>* restart) const {
  AlignmentSpan out;
  const std::size_t a = CheckpointAt(column);
  const Place& A = checkpoints_[a];
  // Past the frontier the deque still serves when no checkpoint lies between the two, as a new run
  // from A would start no further on than this one has come.
  const bool dense_reaches = dense_start_.column <= column &&
                             (complete_ || column <= frontier_.column || A.column <= frontier_.column);
  auto take_dense = [&](std::size_t from) {
    for (std::size_t k = from; k < dense_.size() && dense_[k].column < column + width; ++k) {
      out.differences.push_back(dense_[k]);
    }
    out.known_to_end = complete_;
    out.known_until = complete_ ? end_->column : frontier_.column;
  };
  if (dense_reaches) {
    const auto k = std::upper_bound(dense_.begin(), dense_.end(), column, [](std::uint64_t c, const Difference& d) {
      return c < d.column + d.columns();
    });
    const std::size_t index = static_cast<std::size_t>(k - dense_.begin());
    // Starting at the end of the difference before makes the columns up to the next one a plain
    // equal stretch.
    out.start = index == 0 ? dense_start_ : dense_[index - 1].after();
    take_dense(index);
    return out;
  }
  out.start = A;
  out.known_until = A.column;
  // Equal counts mean that no difference lies between A and B, so the span can be drawn that far
  // without the deque.
  if (a + 1 < checkpoints_.size() && checkpoints_[a + 1].before == A.before) {
    const Place& B = checkpoints_[a + 1];
    out.known_until = B.column;
    out.known_to_end = end_ && *end_ == B;
    if (column + width <= B.column || out.known_to_end) return out;
    // The kept differences take up exactly where the stretch ends, so the two join without a hole.
    if (dense_start_ == B) {
      take_dense(0);
      return out;
    }
    if (restart) *restart = B;
    return out;
  }
  if (restart) *restart = A;
  return out;
}

std::optional<Difference> DifferenceIndex::Find(std::uint64_t number) const {
  const auto k = std::lower_bound(dense_.begin(), dense_.end(), number,
                                  [](const Difference& d, std::uint64_t n) { return d.number < n; });
  // Hunks of one number stand together and the search lands on the first kept; if that one does
  // not open the difference, its beginning was dropped and there is no answer.
  if (k == dense_.end() || k->number != number || !k->opens) return std::nullopt;
  return *k;
}

Difference DifferenceIndex::Whole(const Difference& part) const {
  const auto first = std::lower_bound(dense_.begin(), dense_.end(), part.number,
                                      [](const Difference& d, std::uint64_t n) { return d.number < n; });
  const auto last = std::upper_bound(dense_.begin(), dense_.end(), part.number,
                                     [](std::uint64_t n, const Difference& d) { return n < d.number; });
  if (last - first <= 1) return part;
  Difference whole = *first;
  const Hunk& end = (last - 1)->hunk;
  // Runs from the first hunk's start to the last one's end, equal bytes between included: hunks at
  // 100 of 4 bytes and at 110 of 6 give a length of 16.
  whole.hunk.first_length = end.first_offset + end.first_length - whole.hunk.first_offset;
  whole.hunk.second_length = end.second_offset + end.second_length - whole.hunk.second_offset;
  whole.count = whole.columns();
  return whole;
}

DifferenceIndex::Answer DifferenceIndex::FirstEndingAfter(std::uint64_t column, Difference& found) const {
  if (dense_start_.column <= column) {
    const auto k = std::upper_bound(dense_.begin(), dense_.end(), column, [](std::uint64_t c, const Difference& d) {
      return c < d.column + d.columns();
    });
    if (k != dense_.end()) {
      found = *k;
      return Answer::found;
    }
    return complete_ ? Answer::none : Answer::unknown;
  }
  // Before what is kept: known only when the stretch there is known equal
  // up to the first kept difference.
  const std::size_t a = CheckpointAt(column);
  if (std::optional<Difference> next = Find(checkpoints_[a].before)) {
    // The count before a place is also the number of the next difference; equal counts here show
    // that none was dropped between the checkpoint and the deque's start.
    if (dense_start_.before == checkpoints_[a].before) {
      found = *next;
      return Answer::found;
    }
  }
  return Answer::unknown;
}

DifferenceIndex::Answer DifferenceIndex::LastBeginningBefore(std::uint64_t column, Difference& found) const {
  // Beyond the frontier a nearer difference may still turn up, so the last one kept is no answer
  // yet.
  if (!complete_ && column > frontier_.column) return Answer::unknown;
  if (dense_start_.column <= column || complete_) {
    const auto k = std::lower_bound(dense_.begin(), dense_.end(), column,
                                    [](const Difference& d, std::uint64_t c) { return d.column < c; });
    if (k != dense_.begin()) {
      found = *(k - 1);
      return Answer::found;
    }
    // A nonzero count means that earlier differences existed but are no longer kept, which is
    // unknown rather than none.
    if (dense_start_.column <= column && dense_start_.before == 0) return Answer::none;
  }
  return Answer::unknown;
}

std::optional<Place> DifferenceIndex::PlaceOfByte(int side, std::uint64_t offset) const {
  if (SideOffset(dense_start_, side) <= offset) {
    // The last kept difference that begins at or before the offset.
    const auto k = std::upper_bound(dense_.begin(), dense_.end(), offset, [side](std::uint64_t o, const Difference& d) {
      return o < SideOffset(d.hunk, side);
    });
    const Place* from = &dense_start_;
    Place after;
    if (k != dense_.begin()) {
      const Difference& d = *(k - 1);
      const std::uint64_t at = SideOffset(d.hunk, side);
      // A hunk with no bytes on this side never holds the offset; the byte then stands after the
      // gap, at the hunk's end.
      if (offset < at + SideLength(d.hunk, side)) return InsideDifference(d, offset - at);
      after = d.after();
      from = &after;
    }
    // Past the last kept difference the pairing is certain only up to the frontier, unless the run
    // is complete.
    const bool bounded = k != dense_.end() || complete_ || offset <= SideOffset(frontier_, side);
    if (bounded) return Forward(*from, offset - SideOffset(*from, side));
  }
  // Inside a stretch between two checkpoints known to agree.
  for (std::size_t a = 0; a + 1 < checkpoints_.size(); ++a) {
    const Place& A = checkpoints_[a];
    const Place& B = checkpoints_[a + 1];
    if (SideOffset(A, side) <= offset && offset <= SideOffset(B, side) && A.before == B.before) {
      return Forward(A, offset - SideOffset(A, side));
    }
  }
  return std::nullopt;
}

}  // namespace dumpdiff
