#include "shifts/hunk_refine.h"

#include <algorithm>

namespace dumpdiff {

std::vector<Hunk> RefineHunk(const unsigned char* first, std::size_t first_length,
                             std::uint64_t first_offset, const unsigned char* second,
                             std::size_t second_length, std::uint64_t second_offset) {
  const std::size_t n = first_length, m = second_length;
  const std::size_t width = m + 1;
  // cost[i * width + j]: the edit distance of first[0..i) and second[0..j).
  std::vector<std::uint32_t> cost((n + 1) * width);
  for (std::size_t j = 0; j <= m; ++j) cost[j] = static_cast<std::uint32_t>(j);
  for (std::size_t i = 1; i <= n; ++i) {
    std::uint32_t* row = &cost[i * width];
    const std::uint32_t* above = row - width;
    row[0] = static_cast<std::uint32_t>(i);
    for (std::size_t j = 1; j <= m; ++j) {
      const std::uint32_t diagonal = above[j - 1] + (first[i - 1] == second[j - 1] ? 0 : 1);
      row[j] = std::min({diagonal, above[j] + 1, row[j - 1] + 1});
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
    const std::uint32_t here = cost[i * width + j];
    if (i > 0 && j > 0 && first[i - 1] == second[j - 1] && here == cost[(i - 1) * width + j - 1]) {
      close();
      --i;
      --j;
      hunk_end_i = i;
      hunk_end_j = j;
    } else if (i > 0 && j > 0 && here == cost[(i - 1) * width + j - 1] + 1) {
      --i;
      --j;
    } else if (i > 0 && here == cost[(i - 1) * width + j] + 1) {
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
