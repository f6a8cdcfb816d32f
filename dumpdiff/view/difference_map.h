// The map beside the panes: where the differences lie in the whole file, as
// far as the comparison has come. Each file is cut into a fixed number of
// equal slices, and each slice counts its bytes that differ and its bytes
// compared; a column of the screen's rows groups the slices. The memory is
// the same whatever the size of the files.
//
// The comparison runs again over what it has compared before (from a
// checkpoint, when the view goes back), so what it compared is kept as a
// few stretches of each file, and a difference counts only where it lies
// outside them: it is counted once, however often it is found.
//
// A run's differences are settled (counted and final) up to the end of the
// last one handed over; its progress past that is shown as compared, but a
// difference found there counts only when it is handed over.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "compare/hunk.h"
#include "view/difference_index.h"

namespace dumpdiff {

// ---- How finely the map counts ----------------------------------------------
constexpr std::size_t kMapSlices = 4096;
// Stretches of a file compared, kept apart; a run that would make more is
// not shown (its slices stay "not compared"): the comparison starts again
// only where it has been, so two or three are what a session holds.
constexpr std::size_t kMostMapStretches = 1024;
// A slice is dense where more than 1/this of its bytes differ.
constexpr std::uint64_t kDenseShare = 10;

enum class MapMark : std::uint8_t {
  unknown,  // not compared yet (nor all of it), and no difference found in it
  none,     // compared, no difference
  some,     // differences
  dense,    // differences in more than a tenth of its bytes
};

// One cell of the column: the bytes [from, to) of its file that it stands
// for, what they hold, and whether the view shows any of them.
struct MapCell {
  MapMark mark = MapMark::unknown;
  bool shown = false;
  std::uint64_t from = 0;
  std::uint64_t to = 0;
};

// The slices of one file (or of the offsets, in the same-offset mode).
class SliceCounts {
 public:
  struct Stretch {
    std::uint64_t from = 0;
    std::uint64_t to = 0;
  };

  explicit SliceCounts(std::uint64_t size);

  // `count` of the bytes [offset, offset + length) differ (spread evenly
  // over them), of which those that are not settled yet count.
  void AddDifference(std::uint64_t offset, std::uint64_t length, std::uint64_t count);
  // [from, to) is compared and its differences added. False, and nothing
  // done, when that would keep more than kMostMapStretches stretches.
  bool Settle(std::uint64_t from, std::uint64_t to);
  bool CanSettle(std::uint64_t from, std::uint64_t to) const;

  // `rows` cells, in file order; `tentative` is compared too (a run's
  // progress past what it settled); the view shows [shown.from, shown.to).
  std::vector<MapCell> Cells(std::size_t rows, Stretch shown, Stretch tentative) const;

  std::uint64_t size() const { return size_; }
  std::uint64_t slice_bytes() const { return slice_; }
  std::size_t slices() const { return differing_.size(); }
  std::uint64_t differing(std::size_t slice) const { return differing_[slice]; }
  std::uint64_t compared(std::size_t slice) const { return compared_[slice]; }
  const std::vector<Stretch>& settled() const { return settled_; }

 private:
  // Calls f(from, to) for each part of [from, to) outside the settled stretches.
  template <typename F>
  void ForEachUnsettled(std::uint64_t from, std::uint64_t to, F f) const;
  // Adds to each slice its share of `amount` spread evenly over [from, to).
  void Spread(std::vector<std::uint64_t>& counts, std::uint64_t from, std::uint64_t to, std::uint64_t length,
              std::uint64_t amount);

  std::uint64_t size_;
  std::uint64_t slice_;
  std::vector<std::uint64_t> differing_;
  std::vector<std::uint64_t> compared_;  // settled bytes
  std::vector<Stretch> settled_;         // in order, apart
};

// The map of one mode: fed by that mode's comparison, run after run.
class DifferenceMap {
 public:
  // In the aligned mode each file has its slices; in the same-offset mode
  // both panes show the offsets' (up to the longer file's end).
  DifferenceMap(std::uint64_t first_size, std::uint64_t second_size, bool aligned);

  // --- the comparison's side, in the order it finds things ---
  // A run begins at P (the start, or a place where the files agree).
  void BeginRun(const Place& p);
  // A difference of the run, in file order: a hunk, or a run of the
  // same-offset comparison with `count` differing bytes.
  void Add(const Hunk& hunk, std::uint64_t count);
  // The run has compared FILE1 up to here; FILE2 as the last difference
  // left the files paired.
  void Reach(std::uint64_t first_offset);
  // The run has reached the end of both files.
  void Complete();

  // --- the view's side ---
  // The column of file `side` (0 or 1) in `rows` cells; the view shows the
  // bytes [shown_from, shown_to) of that file.
  std::vector<MapCell> Cells(int side, std::size_t rows, std::uint64_t shown_from, std::uint64_t shown_to) const;
  const SliceCounts& counts(int side) const { return counts_[aligned_ ? side : 0]; }

 private:
  SliceCounts::Stretch Tentative(int side) const;

  bool aligned_;
  std::vector<SliceCounts> counts_;  // one, or one for each file
  std::uint64_t settled_[2] = {0, 0};  // where the run's settled part ends, in each file
  std::uint64_t reached_ = 0;          // the run's progress in FILE1
  bool lost_ = false;                  // the run is not recorded (too many stretches)
};

}  // namespace dumpdiff
