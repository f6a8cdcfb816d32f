/*
 * Works out the expected result of a comparison one byte at a time over whole strings. Runs of
 * differing bytes come first, then the tail of the longer file, then the cut to max_runs. Rows are
 * built last, because a row is kept only if its first difference lies in a run that survived the
 * cut. The remaining functions compare and print single runs and rows.
 */
#include "reference.h"

#include <algorithm>
#include <cstdio>
#include <iterator>

namespace dumpdiff_test {

using dumpdiff::Row;
using dumpdiff::Run;

Expected ReferenceCompare(const std::string& first, const std::string& second,
                          std::uint64_t merge_gap, std::uint64_t max_runs) {
  Expected expected;
  const std::size_t common = std::min(first.size(), second.size());

  std::vector<Run> all;
  for (std::size_t i = 0; i < common; ++i) {
    if (first[i] == second[i]) continue;
    // The left side is the number of equal bytes since the last difference. Differences at 3 and 6
    // have 2 between them: a gap of 2 gives one run 3-6 with count 2, a gap of 1 gives two runs.
    // The count leaves out the equal bytes inside a run.
    if (!all.empty() && i - all.back().last - 1 <= merge_gap) {
      all.back().last = i;
      ++all.back().count;
    } else {
      all.push_back(Run{i, i, 1, 0});
    }
  }
  if (first.size() != second.size()) {
    const std::size_t longer = std::max(first.size(), second.size());
    // The tail is a run of its own, even right after a difference. Sizes 10 and 14 give 10-13,
    // count 4, only_in 2.
    all.push_back(Run{common, longer - 1, longer - common, first.size() > second.size() ? 1 : 2});
  }
  expected.differ = !all.empty();
  // Zero means no limit. Exactly max_runs runs do not count as stopped, since nothing is dropped.
  if (max_runs != 0 && all.size() > max_runs) {
    all.resize(max_runs);
    expected.stopped = true;
  }
  expected.runs = all;

  for (const Run& run : expected.runs) {
    if (run.only_in == 0) expected.differing_bytes += run.count;
  }
  // A line comes out when its first differing byte is in a run that came out.
  for (std::size_t line = 0; line < common; line += 16) {
    Row row;
    row.offset = line;
    for (unsigned cell = 0; cell < 16 && line + cell < common; ++cell) {
      row.first[cell] = static_cast<unsigned char>(first[line + cell]);
      row.second[cell] = static_cast<unsigned char>(second[line + cell]);
      row.present |= static_cast<std::uint16_t>(1u << cell);
      if (first[line + cell] != second[line + cell]) row.differs |= static_cast<std::uint16_t>(1u << cell);
    }
    // This also guarantees that the search for the first set bit below ends.
    if (row.differs == 0) continue;
    std::uint64_t first_difference = line;
    while (!(row.differs & (1u << (first_difference - line)))) ++first_difference;
    // The runs are in file order and apart: the one that may hold it is the
    // last that starts at or before it.
    const auto after = std::upper_bound(
        expected.runs.begin(), expected.runs.end(), first_difference,
        [](std::uint64_t offset, const Run& run) { return offset < run.first; });
    // With only run 3-6 kept, a difference at 40 finds that run, but 40 is past its last byte, so
    // the row is left out.
    const bool shown = after != expected.runs.begin() && std::prev(after)->only_in == 0 &&
                       first_difference <= std::prev(after)->last;
    if (shown) expected.rows.push_back(row);
  }
  return expected;
}

bool SameRun(const Run& a, const Run& b) {
  return a.first == b.first && a.last == b.last && a.count == b.count && a.only_in == b.only_in;
}

bool SameRow(const Row& a, const Row& b) {
  if (a.offset != b.offset || a.present != b.present || a.differs != b.differs) return false;
  for (unsigned cell = 0; cell < 16; ++cell) {
    // A short last line fills only some cells; the bytes of the others are not compared.
    if (!(a.present & (1u << cell))) continue;
    if (a.first[cell] != b.first[cell] || a.second[cell] != b.second[cell]) return false;
  }
  return true;
}

std::string Describe(const Run& run) {
  char text[96];
  std::snprintf(text, sizeof text, "%llx-%llx %llu only_in=%d", (unsigned long long)run.first,
                (unsigned long long)run.last, (unsigned long long)run.count, run.only_in);
  return text;
}

std::string Describe(const Row& row) {
  char text[96];
  std::snprintf(text, sizeof text, "row %llx present=%04x differs=%04x",
                (unsigned long long)row.offset, row.present, row.differs);
  return text;
}

}  // namespace dumpdiff_test
