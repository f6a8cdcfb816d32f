// What the view knows of the comparison: the differences (hunks, or runs of
// the same-offset comparison) near the place shown, and a sparse list of
// places where the files are known to agree, from which the comparison can
// start again. Both are bounded, so that memory stays small however long the
// files are and however far the view has been.
//
// The view lays the two files out in columns. In the aligned mode a column
// is a byte of each file, or a byte of one and a gap in the other: a hunk of
// N bytes of FILE1 and M of FILE2 takes max(N, M) columns, its first min(N, M)
// pairing the bytes of both. In the same-offset mode a column is an offset
// and a run of differing bytes takes as many columns as it holds bytes; the
// same arithmetic then gives column = offset.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <vector>

#include "compare/hunk.h"

namespace dumpdiff {

// Where the index's memory is bounded.
struct IndexLimits {
  std::size_t most_differences = 100000;  // kept near the view, 64 bytes each
  std::size_t most_checkpoints = 32768;   // kept over the whole pair, 32 bytes each
  std::uint64_t first_stride = 1 << 20;   // bytes of FILE1 between checkpoints at first
  std::uint64_t margin = 4096;            // a checkpoint this far before a difference
};

// A place between two columns: the offsets of the bytes after it, the
// columns and the differences before it.
struct Place {
  std::uint64_t first = 0;
  std::uint64_t second = 0;
  std::uint64_t column = 0;
  std::uint64_t before = 0;
  bool operator==(const Place& other) const {
    return first == other.first && second == other.second && column == other.column && before == other.before;
  }
};

struct Difference {
  Hunk hunk;
  std::uint64_t column = 0;  // its first column
  std::uint64_t number = 0;  // from 0, in file order
  std::uint64_t count = 0;   // the bytes that differ (a run's count); a hunk: its columns
  int only_in = 0;           // a run past the shorter file's end: 1 or 2
  // The first hunk of its difference. With --merge one difference (one
  // number) may be several hunks, each laid out on its own so that the
  // bytes between them stay aligned; the others do not open one.
  bool opens = true;
  std::uint64_t columns() const {
    return hunk.first_length > hunk.second_length ? hunk.first_length : hunk.second_length;
  }
  Place after() const {
    return Place{hunk.first_offset + hunk.first_length, hunk.second_offset + hunk.second_length,
                 column + columns(), number + 1};
  }
  Place before_place() const { return Place{hunk.first_offset, hunk.second_offset, column, number}; }
};

// The place `columns` columns after P inside an equal stretch that begins there.
inline Place Forward(const Place& p, std::uint64_t columns) {
  return Place{p.first + columns, p.second + columns, p.column + columns, p.before};
}

// The alignment known over a span of columns, what the view needs to draw
// them: the place where the drawing begins (at or before the first column
// wanted), the differences after it in order, and the column up to which
// that is known; past it the bytes are paired as the last equal stretch
// pairs them until more is known.
struct AlignmentSpan {
  Place start;
  std::vector<Difference> differences;
  std::uint64_t known_until = 0;
  bool known_to_end = false;
};

class DifferenceIndex {
 public:
  explicit DifferenceIndex(IndexLimits limits = {});

  // --- the comparison's side ---
  // A new run of the comparison begins at P, a checkpoint or the start.
  void Restart(const Place& p);
  void Add(const Difference& d);
  // The run reached the end of both files: `end` is the place after all.
  void Complete(const Place& end);

  // --- the view's side ---
  // The differences for columns [column, column + width): see AlignmentSpan.
  // When what is kept does not reach, `restart` says where a new run should
  // begin, and the span drawn meanwhile starts there.
  AlignmentSpan Lookup(std::uint64_t column, std::uint64_t width, std::optional<Place>* restart) const;
  // The difference numbered N (its first hunk), when kept.
  std::optional<Difference> Find(std::uint64_t number) const;
  // The difference that hunk PART belongs to, as one hunk over all of its
  // hunks that are kept: what the listing with --merge names.
  Difference Whole(const Difference& part) const;
  // The first difference whose columns end after `column`, when kept; none
  // when it is not known yet whether there is one.
  enum class Answer { found, none, unknown };
  Answer FirstEndingAfter(std::uint64_t column, Difference& found) const;
  // The last difference that begins before `column`.
  Answer LastBeginningBefore(std::uint64_t column, Difference& found) const;
  // The place of the column where byte `offset` of file `side` (0 or 1)
  // stands, when known.
  std::optional<Place> PlaceOfByte(int side, std::uint64_t offset) const;

  // The checkpoint from which a run reaches the difference numbered N, or
  // the column C, soonest.
  Place CheckpointBeforeNumber(std::uint64_t number) const;
  Place CheckpointBeforeColumn(std::uint64_t column) const;
  Place CheckpointBeforeByte(int side, std::uint64_t offset) const;

  const Place& frontier() const { return frontier_; }  // after the last difference of this run
  const Place& dense_start() const { return dense_start_; }
  bool complete() const { return complete_; }
  const std::optional<Place>& end() const { return end_; }
  std::uint64_t reached_first() const { return reached_first_; }  // how far FILE1 has ever been compared
  void set_reached_first(std::uint64_t offset) {
    if (offset > reached_first_) reached_first_ = offset;
  }
  std::size_t kept_differences() const { return dense_.size(); }
  std::size_t kept_checkpoints() const { return checkpoints_.size(); }
  // Drops the oldest kept differences, down to `keep`.
  void DropFront(std::size_t keep);
  // Drops kept differences that end before `column`, all but the last
  // `keep_behind` of them: room for what lies ahead of the view.
  void DropBefore(std::uint64_t column, std::size_t keep_behind);

 private:
  void Checkpoint(const Place& p);
  void Thin();
  // Index of the last checkpoint at or before column (by `key`).
  std::size_t CheckpointAt(std::uint64_t column) const;

  IndexLimits limits_;
  std::uint64_t stride_;
  std::vector<Place> checkpoints_;  // in file order; [0] is the start
  Place dense_start_;
  std::deque<Difference> dense_;
  Place frontier_;
  bool complete_ = false;  // this run reached the end
  std::optional<Place> end_;
  std::uint64_t reached_first_ = 0;
};

}  // namespace dumpdiff
