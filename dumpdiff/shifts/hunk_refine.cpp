#include "shifts/hunk_refine.h"

#include <algorithm>
#include <limits>

namespace dumpdiff {
namespace {

constexpr std::uint32_t kOutside = std::numeric_limits<std::uint32_t>::max() / 2;

// The edit distances of the prefixes. Banded: of the cells within `band`
// of the main diagonal only, row i holding the cells j in [i - band,
// i + band] with a cell of kOutside at each end (and wherever j lies
// outside [0, m]). Else whole: row i holds j in [0, m].
class CostTable {
 public:
  CostTable(std::size_t n, std::size_t m, bool banded, std::size_t band)
      : m_(m), banded_(banded), band_(band), width_(banded ? 2 * band + 3 : m + 1) {
    // Kept: a dense stretch refines one hunk after another. (At most
    // kRefineCells cells whole, a few times n banded.)
    thread_local std::vector<std::uint32_t> cells;
    if (cells.size() < (n + 1) * width_) cells.resize((n + 1) * width_);
    cells_ = cells.data();
  }
  // Banded: row i from its cell j = i - band on; [-1] and [2 * band + 1]
  // are the ends. Whole: row i from j = 0.
  std::uint32_t* row(std::size_t i) { return cells_ + i * width_ + (banded_ ? 1 : 0); }
  std::uint32_t at(std::size_t i, std::size_t j) const {
    if (!banded_) return cells_[i * width_ + j];
    if (j + band_ < i || j > i + band_ || j > m_) return kOutside;
    return cells_[i * width_ + 1 + (j + band_ - i)];
  }

 private:
  std::size_t m_;
  bool banded_;
  std::size_t band_, width_;
  std::uint32_t* cells_;
};

}  // namespace

std::vector<Hunk> RefineHunk(const unsigned char* first, std::size_t first_length,
                             std::uint64_t first_offset, const unsigned char* second,
                             std::size_t second_length, std::uint64_t second_offset) {
  const std::size_t n = first_length, m = second_length;
  // Every cell on a cheapest path lies within half its cost of the main
  // diagonal (each step off it is paid for again on the way back), so of
  // two equal lengths only that band is worked out: for a hunk of a few
  // bytes changed among equal ones, a few cells a row. The cheapest path
  // and every cell on it come out as in the whole table, and so does the
  // walk back below, which looks only at cells on cheapest paths.
  std::size_t band = 0;
  if (n == m) {
    std::size_t substitutions = 0;
    for (std::size_t i = 0; i < n; ++i) substitutions += first[i] != second[i];
    band = substitutions / 2 + 1;
  }
  CostTable cost(n, m, n == m, band);
  if (n != m) {
    // Two lengths: the whole table.
    for (std::size_t j = 0; j <= m; ++j) cost.row(0)[j] = static_cast<std::uint32_t>(j);
    for (std::size_t i = 1; i <= n; ++i) {
      std::uint32_t* row = cost.row(i);
      const std::uint32_t* above = cost.row(i - 1);
      row[0] = static_cast<std::uint32_t>(i);
      for (std::size_t j = 1; j <= m; ++j) {
        const std::uint32_t diagonal = above[j - 1] + (first[i - 1] == second[j - 1] ? 0 : 1);
        row[j] = std::min({diagonal, above[j] + 1, row[j - 1] + 1});
      }
    }
  }
  const std::ptrdiff_t b = static_cast<std::ptrdiff_t>(band), last = static_cast<std::ptrdiff_t>(m);
  for (std::size_t i = 0; n == m && i <= n; ++i) {
    std::uint32_t* row = cost.row(i);
    row[-1] = row[2 * b + 1] = kOutside;
    const std::ptrdiff_t ii = static_cast<std::ptrdiff_t>(i);
    // The cells of the row whose j lies in [0, m]; j = c + ii - b.
    const std::ptrdiff_t low = std::max<std::ptrdiff_t>(0, b - ii), high = std::min(2 * b, last - ii + b);
    for (std::ptrdiff_t c = 0; c < low; ++c) row[c] = kOutside;
    for (std::ptrdiff_t c = std::max<std::ptrdiff_t>(high + 1, 0); c <= 2 * b; ++c) row[c] = kOutside;
    if (i == 0) {
      for (std::ptrdiff_t c = low; c <= high; ++c) row[c] = static_cast<std::uint32_t>(c - b);
      continue;
    }
    std::ptrdiff_t c = low;
    if (c <= high && c + ii - b == 0) row[c++] = static_cast<std::uint32_t>(i);  // j = 0
    // Above-left, above and left: the same column, the next, the last.
    const std::uint32_t* above = cost.row(i - 1);
    const unsigned char byte = first[i - 1];
    const unsigned char* column = second + (ii - b - 1);  // column[c] is second[j - 1]
    for (; c <= high; ++c) {
      const std::uint32_t diagonal = above[c] + (byte == column[c] ? 0 : 1);
      row[c] = std::min({diagonal, above[c + 1] + 1, row[c - 1] + 1});
    }
  }

  // Back from the end: every equal pair on a cheapest path ends a hunk.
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

}  // namespace dumpdiff
