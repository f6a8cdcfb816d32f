/*
 * Counts, for a file cut into equal slices, the bytes compared and the bytes that differ, and
 * turns the counts into marked cells for a column of rows. DifferenceMap is fed a run through
 * BeginRun, then Add and Reach as it proceeds, then Complete, and passes the ranges to its
 * SliceCounts. There the sorted settled stretches filter what comes in, so a byte found again adds
 * nothing. A difference therefore has to be added before its range is settled. Cells shows
 * progress past the settled part without storing it.
 */
#include "view/difference_map.h"

#include <algorithm>

namespace dumpdiff {

// Rounding the slice size up keeps the number of slices at kMapSlices or below: 10000 bytes give
// slices of 3 bytes and 3334 of them, the last holding one byte. An empty file has no slices, but
// its slice size stays 1 so that the divisions hold.
SliceCounts::SliceCounts(std::uint64_t size)
    : size_(size), slice_(std::max<std::uint64_t>(1, (size + kMapSlices - 1) / kMapSlices)) {
  const std::size_t slices = static_cast<std::size_t>((size + slice_ - 1) / slice_);
  differing_.assign(slices, 0);
  compared_.assign(slices, 0);
}

// Relies on the stretches being sorted and apart. With [10, 20) and [30, 40) settled, a call for
// [15, 35) starts at the first, moves `from` to 20, reports [20, 30), moves on to 40 and stops.
template <typename F>
void SliceCounts::ForEachUnsettled(std::uint64_t from, std::uint64_t to, F f) const {
  // The first stretch that ends after `from`.
  auto k = std::upper_bound(settled_.begin(), settled_.end(), from,
                            [](std::uint64_t at, const Stretch& s) { return at < s.to; });
  for (; from < to && k != settled_.end() && k->from < to; ++k) {
    if (k->from > from) f(from, k->from);
    from = std::max(from, k->to);
  }
  if (from < to) f(from, to);
}

void SliceCounts::Spread(std::vector<std::uint64_t>& counts, std::uint64_t from, std::uint64_t to,
                         std::uint64_t length, std::uint64_t amount) {
  // Cutting the range at the end of the file keeps the slice index inside `counts`.
  to = std::min(to, size_);
  for (std::uint64_t at = from; at < to;) {
    const std::size_t slice = static_cast<std::size_t>(at / slice_);
    const std::uint64_t end = std::min(to, (slice + 1) * slice_);
    // Each part is rounded by itself, so the sum can miss the amount a little: 10 differing bytes
    // in a length of 40, cut into parts of 30 and 10, count as 8 and 3.
    const std::uint64_t part = end - at;
    // A share of a run of the same-offset comparison merged over equal
    // bytes: in proportion (in floating point: the product may pass 2^64).
    counts[slice] += amount == length ? part
                                      : static_cast<std::uint64_t>(static_cast<long double>(amount) * part / length + 0.5L);
    at = end;
  }
}

void SliceCounts::AddDifference(std::uint64_t offset, std::uint64_t length, std::uint64_t count) {
  if (length == 0 || count == 0) return;
  // Spread gets the whole length, not that of the unsettled part, so the share of bytes already
  // settled is dropped and not pushed onto the others.
  ForEachUnsettled(offset, offset + length,
                   [&](std::uint64_t from, std::uint64_t to) { Spread(differing_, from, to, length, count); });
}

bool SliceCounts::CanSettle(std::uint64_t from, std::uint64_t to) const {
  if (from >= to || settled_.size() < kMostMapStretches) return true;
  // Full: only a stretch that touches one kept may be added.
  const auto k = std::lower_bound(settled_.begin(), settled_.end(), from,
                                  [](const Stretch& s, std::uint64_t at) { return s.to < at; });
  return k != settled_.end() && k->from <= to;
}

bool SliceCounts::Settle(std::uint64_t from, std::uint64_t to) {
  to = std::min(to, size_);
  if (from >= to) return true;
  if (!CanSettle(from, to)) return false;
  // Counted before settled_ changes, since afterwards no part of the range would be unsettled. An
  // amount equal to the length makes Spread add exact byte counts.
  ForEachUnsettled(from, to, [&](std::uint64_t a, std::uint64_t b) { Spread(compared_, a, b, 1, 1); });
  // The stretches that [from, to) touches become one.
  const auto first = std::lower_bound(settled_.begin(), settled_.end(), from,
                                      [](const Stretch& s, std::uint64_t at) { return s.to < at; });
  auto last = first;
  Stretch joined{from, to};
  // Ranges that merely meet are joined too: [0, 100) and [100, 150) become [0, 150), so a run
  // settled piece by piece stays one stretch.
  while (last != settled_.end() && last->from <= to) {
    joined.from = std::min(joined.from, last->from);
    joined.to = std::max(joined.to, last->to);
    ++last;
  }
  const auto at = settled_.erase(first, last);
  settled_.insert(at, joined);
  return true;
}

std::vector<MapCell> SliceCounts::Cells(std::size_t rows, Stretch shown, Stretch tentative) const {
  std::vector<MapCell> cells(rows);
  const std::size_t slices = differing_.size();
  if (slices == 0) {
    for (MapCell& cell : cells) cell.mark = MapMark::none;
    return cells;
  }
  // The bytes that only the run's progress has compared.
  std::vector<Stretch> extra;
  // Without the settled parts taken out, their bytes would count as compared twice.
  ForEachUnsettled(tentative.from, std::min(tentative.to, size_),
                   [&](std::uint64_t a, std::uint64_t b) { extra.push_back(Stretch{a, b}); });
  // A view past the end (the blank rows after a file's last) is at the end.
  if (shown.from >= size_) shown = Stretch{size_ - 1, size_};
  for (std::size_t r = 0; r < rows; ++r) {
    // The slices [a, b): the rows share them out, or, when there are fewer
    // slices than rows, each row stands for one.
    std::size_t a = r * slices / rows;
    // 4096 slices in 50 rows give row 0 the slices [0, 81) and row 1 [81, 163); 3 slices in 6 rows
    // show each slice twice.
    std::size_t b = (r + 1) * slices / rows;
    if (b <= a) b = a + 1;
    MapCell& cell = cells[r];
    cell.from = a * slice_;
    cell.to = std::min<std::uint64_t>(b * slice_, size_);
    std::uint64_t differing = 0;
    std::uint64_t compared = 0;
    for (std::size_t k = a; k < b; ++k) {
      differing += differing_[k];
      compared += compared_[k];
    }
    for (const Stretch& s : extra) {
      const std::uint64_t from = std::max(s.from, cell.from);
      const std::uint64_t to = std::min(s.to, cell.to);
      if (from < to) compared += to - from;
    }
    const std::uint64_t bytes = cell.to - cell.from;
    // A difference marks the cell even when part of it is uncompared, while `none` needs the whole
    // cell compared. Of 1000 bytes, 100 differing give `some` and 101 give `dense`.
    if (differing > 0) {
      cell.mark = differing * kDenseShare > bytes ? MapMark::dense : MapMark::some;
    } else {
      cell.mark = compared >= bytes ? MapMark::none : MapMark::unknown;
    }
    cell.shown = cell.from < shown.to && shown.from < cell.to;
  }
  return cells;
}

DifferenceMap::DifferenceMap(std::uint64_t first_size, std::uint64_t second_size, bool aligned) : aligned_(aligned) {
  if (aligned) {
    counts_.emplace_back(first_size);
    counts_.emplace_back(second_size);
  } else {
    counts_.emplace_back(std::max(first_size, second_size));
  }
}

// Clearing lost_ lets this run be recorded even if the one before was given up.
void DifferenceMap::BeginRun(const Place& p) {
  settled_[0] = p.first;
  settled_[1] = p.second;
  reached_ = p.first;
  lost_ = false;
}

void DifferenceMap::Add(const Hunk& hunk, std::uint64_t count) {
  if (lost_) return;
  const std::uint64_t end[2] = {hunk.first_offset + hunk.first_length, hunk.second_offset + hunk.second_length};
  // The sides are tested before any is changed, so a hunk that doesn't fit is not recorded for one
  // file only.
  for (std::size_t s = 0; s < counts_.size(); ++s) {
    if (!counts_[s].CanSettle(settled_[s], end[s])) {
      lost_ = true;
      return;
    }
  }
  if (aligned_) {
    counts_[0].AddDifference(hunk.first_offset, hunk.first_length, hunk.first_length);
    counts_[1].AddDifference(hunk.second_offset, hunk.second_length, hunk.second_length);
  } else {
    counts_[0].AddDifference(hunk.first_offset, hunk.first_length, count);
  }
  // Settles from the end of the previous difference, so the equal bytes in between become compared
  // as well.
  for (std::size_t s = 0; s < counts_.size(); ++s) counts_[s].Settle(settled_[s], end[s]);
  settled_[0] = end[0];
  settled_[1] = end[1];
  reached_ = std::max(reached_, end[0]);
}

void DifferenceMap::Reach(std::uint64_t first_offset) { reached_ = std::max(reached_, first_offset); }

void DifferenceMap::Complete() {
  if (lost_) return;
  for (std::size_t s = 0; s < counts_.size(); ++s) {
    if (!counts_[s].Settle(settled_[s], counts_[s].size())) lost_ = true;
  }
}

// Past the last difference the files run in step, so progress in FILE1 carries over as a distance:
// settled at 1000 and 1200 with 1500 reached, the second file's stretch is [1200, 1700).
SliceCounts::Stretch DifferenceMap::Tentative(int side) const {
  if (lost_) return {};
  const std::uint64_t passed = reached_ - std::min(reached_, settled_[0]);
  const std::uint64_t from = settled_[aligned_ ? side : 0];
  return SliceCounts::Stretch{from, from + passed};
}

std::vector<MapCell> DifferenceMap::Cells(int side, std::size_t rows, std::uint64_t shown_from,
                                          std::uint64_t shown_to) const {
  const int which = aligned_ ? side : 0;
  return counts_[static_cast<std::size_t>(which)].Cells(rows, SliceCounts::Stretch{shown_from, shown_to},
                                                        Tentative(side));
}

}  // namespace dumpdiff
