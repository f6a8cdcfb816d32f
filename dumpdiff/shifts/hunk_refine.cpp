#include "shifts/hunk_refine.h"

#include <algorithm>
#include <limits>

namespace dumpdiff {
namespace {

constexpr std::uint32_t kOutside = std::numeric_limits<std::uint32_t>::max() / 2;

// The edit distances of the prefixes. Banded: of the cells whose diagonal
// d = j - i lies in [-below, above] only, row i holding the cells j in
// [i - below, i + above] with a cell of kOutside at each end (and wherever j
// lies outside [0, m]). Else whole: row i holds j in [0, m].
class CostTable {
 public:
  CostTable(std::size_t n, std::size_t m, bool banded, std::size_t below, std::size_t above)
      : m_(m), banded_(banded), below_(below), above_(above), width_(banded ? below + above + 3 : m + 1) {
    // Kept: a dense stretch refines one hunk after another. (At most
    // kRefineCells cells whole, fewer banded.)
    thread_local std::vector<std::uint32_t> cells;
    if (cells.size() < (n + 1) * width_) cells.resize((n + 1) * width_);
    cells_ = cells.data();
  }
  // Banded: row i from its cell j = i - below on; [-1] and
  // [below + above + 1] are the ends. Whole: row i from j = 0.
  std::uint32_t* row(std::size_t i) { return cells_ + i * width_ + (banded_ ? 1 : 0); }
  std::uint32_t at(std::size_t i, std::size_t j) const {
    if (!banded_) return cells_[i * width_ + j];
    if (j + below_ < i || j > i + above_ || j > m_) return kOutside;
    return cells_[i * width_ + 1 + (j + below_ - i)];
  }

 private:
  std::size_t m_;
  bool banded_;
  std::size_t below_, above_, width_;
  std::uint32_t* cells_;
};

// How many of the `length` bytes of a and b differ, position by position.
std::size_t Mismatches(const unsigned char* a, const unsigned char* b, std::size_t length) {
  std::size_t count = 0;
  for (std::size_t k = 0; k < length; ++k) count += a[k] != b[k];
  return count;
}

// Fills the whole table: row i holds the distances of first[0..i) to each
// second[0..j).
void FillWhole(CostTable& cost, const unsigned char* first, std::size_t n, const unsigned char* second,
               std::size_t m) {
  for (std::size_t j = 0; j <= m; ++j) cost.row(0)[j] = static_cast<std::uint32_t>(j);
  for (std::size_t i = 1; i <= n; ++i) {
    std::uint32_t* row = cost.row(i);
    const std::uint32_t* above_row = cost.row(i - 1);
    row[0] = static_cast<std::uint32_t>(i);
    for (std::size_t j = 1; j <= m; ++j) {
      const std::uint32_t diagonal = above_row[j - 1] + (first[i - 1] == second[j - 1] ? 0 : 1);
      row[j] = std::min({diagonal, above_row[j] + 1, row[j - 1] + 1});
    }
  }
}

// Fills the band of diagonals [-below, above] of the table, kOutside around
// it and wherever j lies outside [0, m].
void FillBanded(CostTable& cost, const unsigned char* first, std::size_t n, const unsigned char* second,
                std::size_t m, std::size_t below, std::size_t above) {
  const std::ptrdiff_t lo = static_cast<std::ptrdiff_t>(below), hi = static_cast<std::ptrdiff_t>(above);
  const std::ptrdiff_t last = static_cast<std::ptrdiff_t>(m);
  for (std::size_t i = 0; i <= n; ++i) {
    std::uint32_t* row = cost.row(i);
    row[-1] = row[lo + hi + 1] = kOutside;
    const std::ptrdiff_t ii = static_cast<std::ptrdiff_t>(i);
    // The cells of the row whose j lies in [0, m]; j = c + ii - lo.
    const std::ptrdiff_t low = std::max<std::ptrdiff_t>(0, lo - ii), high = std::min(lo + hi, last - ii + lo);
    for (std::ptrdiff_t c = 0; c < low; ++c) row[c] = kOutside;
    for (std::ptrdiff_t c = std::max<std::ptrdiff_t>(high + 1, 0); c <= lo + hi; ++c) row[c] = kOutside;
    if (i == 0) {
      for (std::ptrdiff_t c = low; c <= high; ++c) row[c] = static_cast<std::uint32_t>(c - lo);
      continue;
    }
    std::ptrdiff_t c = low;
    if (c <= high && c + ii - lo == 0) row[c++] = static_cast<std::uint32_t>(i);  // j = 0
    // Above-left, above and left: the same column, the next, the last; cell
    // c pairs first[i - 1] with second[j - 1].
    const std::uint32_t* above_row = cost.row(i - 1);
    const unsigned char byte = first[i - 1];
    const unsigned char* column = second + (c + ii - lo - 1);
    for (; c <= high; ++c, ++column) {
      const std::uint32_t diagonal = above_row[c] + (byte == *column ? 0 : 1);
      row[c] = std::min({diagonal, above_row[c + 1] + 1, row[c - 1] + 1});
    }
  }
}

// Back from the end of a filled table: every equal pair on a cheapest path
// ends a hunk. The hunks in order.
std::vector<Hunk> WalkBack(const CostTable& cost, const unsigned char* first, std::size_t n,
                           std::uint64_t first_offset, const unsigned char* second, std::size_t m,
                           std::uint64_t second_offset) {
  std::vector<Hunk> hunks;
  std::size_t i = n, j = m;
  std::size_t hunk_end_i = n, hunk_end_j = m;
  const auto close = [&]() {
    if (hunk_end_i != i || hunk_end_j != j) {
      hunks.push_back(Hunk{first_offset + i, hunk_end_i - i, second_offset + j, hunk_end_j - j});
    }
  };
  while (i > 0 || j > 0) {
    const std::uint32_t here = cost.at(i, j);
    if (i > 0 && j > 0 && first[i - 1] == second[j - 1] && here == cost.at(i - 1, j - 1)) {
      close();
      --i;
      --j;
      hunk_end_i = i;
      hunk_end_j = j;
    } else if (i > 0 && j > 0 && here == cost.at(i - 1, j - 1) + 1) {
      --i;
      --j;
    } else if (i > 0 && here == cost.at(i - 1, j) + 1) {
      --i;
    } else {
      --j;
    }
  }
  close();
  std::reverse(hunks.begin(), hunks.end());
  return hunks;
}

}  // namespace

std::vector<Hunk> RefineHunk(const unsigned char* first, std::size_t first_length,
                             std::uint64_t first_offset, const unsigned char* second,
                             std::size_t second_length, std::uint64_t second_offset) {
  const std::size_t n = first_length, m = second_length;
  // A path through cell (i, j) costs at least |d| to reach it and
  // |delta - d| from it to the end (d = j - i, delta = m - n), so every
  // cell on a cheapest path lies on a diagonal where the two add up to at
  // most the cost of any one script: here the cheaper of the bytes paired
  // from the start or from the end, the rest inserted or deleted. Only
  // those diagonals are worked out where they are fewer than a row's cells:
  // for a hunk of a few bytes changed among equal ones, a few cells a row.
  // The cheapest path and every cell on it come out as in the whole table,
  // and so does the walk back below, which looks only at cells on cheapest
  // paths (a cell off the band that passed one of its tests would lie on
  // a cheapest path).
  const std::size_t shorter = std::min(n, m), gap = std::max(n, m) - shorter;
  const std::size_t bound =
      gap + std::min(Mismatches(first, second, shorter),
                     Mismatches(first + (n - shorter), second + (m - shorter), shorter));
  const std::size_t spare = (bound - gap) / 2;  // diagonals beyond [min(0, delta), max(0, delta)]
  const std::size_t below = std::min(n, spare + (n > m ? gap : 0));
  const std::size_t above = std::min(m, spare + (m > n ? gap : 0));
  const bool banded = below + above < m;
  CostTable cost(n, m, banded, below, above);
  if (banded) {
    FillBanded(cost, first, n, second, m, below, above);
  } else {
    FillWhole(cost, first, n, second, m);
  }
  return WalkBack(cost, first, n, first_offset, second, m, second_offset);
}

}  // namespace dumpdiff
