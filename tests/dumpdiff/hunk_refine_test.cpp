// A short changed stretch split into the hunks of a shortest edit script:
// known scripts of a few bytes, and the cost against edlib's exact edit
// distance on random short stretches.
#include <edlib.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "hunk_checker.h"
#include "shifts/hunk_refine.h"

namespace dumpdiff_test {
namespace {

using dumpdiff::Hunk;

std::vector<Hunk> Refine(const std::string& first, const std::string& second, std::uint64_t first_offset = 0,
                         std::uint64_t second_offset = 0) {
  return dumpdiff::RefineHunk(reinterpret_cast<const unsigned char*>(first.data()), first.size(), first_offset,
                              reinterpret_cast<const unsigned char*>(second.data()), second.size(),
                              second_offset);
}

int EdlibDistance(const std::string& first, const std::string& second) {
  EdlibAlignResult result = edlibAlign(first.data(), static_cast<int>(first.size()), second.data(),
                                       static_cast<int>(second.size()), edlibDefaultAlignConfig());
  const int distance = result.editDistance;
  edlibFreeAlignResult(result);
  return distance;
}

TEST(HunkRefineTest, KnownShortestScripts) {
  struct Case {
    const char* name;
    std::string first, second;
    std::vector<Hunk> hunks;  // {first_offset, first_length, second_offset, second_length}
  };
  const Case cases[] = {
      {"equal", "abcdef", "abcdef", {}},
      {"one byte changed", "abcdef", "abXdef", {{2, 1, 2, 1}}},
      {"one byte deleted", "abcdef", "abdef", {{2, 1, 2, 0}}},
      {"one byte inserted", "abdef", "abcdef", {{2, 0, 2, 1}}},
      {"both ends changed", "abcdef", "XbcdeY", {{0, 1, 0, 1}, {5, 1, 5, 1}}},
      {"two deletions a byte apart", "aXbYc", "abc", {{1, 1, 1, 0}, {3, 1, 2, 0}}},
      {"an insertion and a change", "abcdef", "abZcdXf", {{2, 0, 2, 1}, {4, 1, 5, 1}}},
      {"a deletion then an insertion", "abcdefgh", "abdefgXh", {{2, 1, 2, 0}, {7, 0, 6, 1}}},
      {"two bytes for three", "abXYef", "abPQRef", {{2, 2, 2, 3}}},
      {"nothing alike", "abc", "xyz", {{0, 3, 0, 3}}},
  };
  for (const Case& c : cases) {
    const std::vector<Hunk> hunks = Refine(c.first, c.second);
    EXPECT_EQ(hunks, c.hunks) << c.name << ": " << DescribeHunks(hunks);
    EXPECT_EQ(EditCost(hunks), static_cast<std::uint64_t>(EdlibDistance(c.first, c.second))) << c.name;
  }
}

TEST(HunkRefineTest, OffsetsPastFourGiBAreAddedToEachHunk) {
  const std::uint64_t first_offset = (std::uint64_t{5} << 32) + 7, second_offset = (std::uint64_t{1} << 32) - 1;
  const std::vector<Hunk> expected = {{first_offset + 1, 1, second_offset + 1, 1},
                                      {first_offset + 3, 1, second_offset + 3, 0}};
  EXPECT_EQ(Refine("aXbYc", "aZbc", first_offset, second_offset), expected);
}

// Short random stretches of a few byte values (so that many equal pairs
// tempt the script): the hunks tile both stretches, turn one into the other
// and cost the exact edit distance.
TEST(HunkRefineTest, RandomStretchesCostTheEditDistance) {
  std::mt19937_64 random(21);
  for (int round = 0; round < 2000; ++round) {
    const std::size_t n = 1 + random() % 40, m = 1 + random() % 40;
    const unsigned values = 2 + random() % 4;
    std::string first(n, '\0'), second(m, '\0');
    for (char& c : first) c = static_cast<char>('a' + random() % values);
    for (char& c : second) c = static_cast<char>('a' + random() % values);
    const std::vector<Hunk> hunks = Refine(first, second);
    ASSERT_EQ(CheckHunks(first, second, hunks), "") << first << " / " << second << ": " << DescribeHunks(hunks);
    ASSERT_EQ(EditCost(hunks), static_cast<std::uint64_t>(EdlibDistance(first, second)))
        << first << " / " << second << ": " << DescribeHunks(hunks);
  }
}

}  // namespace
}  // namespace dumpdiff_test
