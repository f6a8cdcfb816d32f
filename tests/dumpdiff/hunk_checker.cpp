/*
 * Replays a list of hunks over two strings and reports the first broken rule as text. The walk
 * keeps one position in each file, moves both past each hunk, and builds the result of applying
 * the hunks as it goes. The other functions price a list and print it for failure messages.
 */
#include "hunk_checker.h"

#include <algorithm>

namespace dumpdiff_test {

using dumpdiff::Hunk;

std::string CheckHunks(const std::string& first, const std::string& second,
                       const std::vector<Hunk>& hunks, bool complete) {
  std::string applied;
  std::uint64_t i = 0, j = 0;  // where the stretch before the next hunk starts
  for (std::size_t k = 0; k < hunks.size(); ++k) {
    const Hunk& h = hunks[k];
    const std::string where = "hunk " + std::to_string(k) + ": ";
    if (h.first_length == 0 && h.second_length == 0) return where + "empty";
    if (h.first_offset < i || h.second_offset < j) return where + "out of order";
    // The order check above keeps these unsigned differences from wrapping. After {2, 1, 2, 0}, i
    // is 3 and j is 2, so {7, 0, 6, 1} leaves 4 bytes on both sides.
    if (h.first_offset - i != h.second_offset - j) return where + "stretch before it differs in length";
    // The first hunk may start at offset 0; a later one starting at i has no equal byte before it.
    if (k > 0 && h.first_offset == i) return where + "touches the hunk before it";
    // This comes before the compare and appends, which throw when a position is past the end of
    // the string. It also keeps i and j within the sizes for the subtractions after the loop.
    if (h.first_offset + h.first_length > first.size() ||
        h.second_offset + h.second_length > second.size()) {
      return where + "past the end of a file";
    }
    const std::size_t length = static_cast<std::size_t>(h.first_offset - i);
    if (first.compare(i, length, second, j, length) != 0) return where + "stretch before it differs";
    applied.append(first, i, length);
    applied.append(second, h.second_offset, h.second_length);
    i = h.first_offset + h.first_length;
    j = h.second_offset + h.second_length;
  }
  if (!complete) return "";
  if (first.size() - i != second.size() - j) return "the stretch after the last hunk differs in length";
  if (first.compare(i, std::string::npos, second, j, std::string::npos) != 0) {
    return "the stretch after the last hunk differs";
  }
  applied.append(first, i, std::string::npos);
  if (applied != second) return "applying the hunks to the first file does not give the second";
  return "";
}

std::uint64_t EditCost(const std::vector<Hunk>& hunks) {
  std::uint64_t cost = 0;
  // One side of a pure insertion or deletion is 0, so the maximum is its length; two bytes
  // replaced by three cost 3.
  for (const Hunk& h : hunks) cost += std::max(h.first_length, h.second_length);
  return cost;
}

std::string DescribeHunks(const std::vector<Hunk>& hunks) {
  std::string text;
  for (const Hunk& h : hunks) {
    text += "(" + std::to_string(h.first_offset) + "+" + std::to_string(h.first_length) + ", " +
            std::to_string(h.second_offset) + "+" + std::to_string(h.second_length) + ") ";
  }
  return text.empty() ? "no hunks" : text;
}

}  // namespace dumpdiff_test
