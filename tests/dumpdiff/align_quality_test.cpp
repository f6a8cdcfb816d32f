// The edit cost of the hunks against edlib's exact edit distance on small
// random pairs with planted edits.
#include <edlib.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>

#include "shifts/align.h"
#include "hunk_checker.h"
#include "memory_source.h"

namespace dumpdiff_test {
namespace {

int EdlibDistance(const std::string& first, const std::string& second) {
  EdlibAlignResult result =
      edlibAlign(first.data(), static_cast<int>(first.size()), second.data(),
                 static_cast<int>(second.size()), edlibDefaultAlignConfig());
  const int distance = result.editDistance;
  edlibFreeAlignResult(result);
  return distance;
}

std::string Random(std::mt19937_64& random, std::size_t length) {
  std::string bytes(length, '\0');
  for (char& c : bytes) c = static_cast<char>(random());
  return bytes;
}

std::uint64_t AlignedCost(const std::string& first, const std::string& second) {
  auto a = dumpdiff::MemoryByteSource("a", first);
  auto b = dumpdiff::MemoryByteSource("b", second);
  HunkList list;
  dumpdiff::Outcome<dumpdiff::AlignSummary> outcome =
      dumpdiff::Align(*a, *b, dumpdiff::AlignOptions(), list);
  EXPECT_TRUE(outcome.ok());
  EXPECT_EQ(CheckHunks(first, second, list.hunks), "") << DescribeHunks(list.hunks);
  
  return EditCost(list.hunks);
}

// FILE2 from a random FILE1 of 1 to 8 KiB and a few edits in order. With
// `indels_only`, each edit inserts or deletes and is followed by more equal
// bytes than its own length; otherwise substitutions and replacements by a
// block of another length come in too.
std::string Planted(std::mt19937_64& random, const std::string& first, bool indels_only) {
  std::string second;
  std::size_t at = 0;
  const int edits = 1 + static_cast<int>(random() % 6);
  for (int e = 0; e < edits && at < first.size(); ++e) {
    const std::size_t longest = (random() % 4 == 0) ? 300 : 20;
    const std::size_t length = 1 + random() % longest;
    const std::size_t gap = length + 1 + random() % 600;
    const std::size_t offset = std::min(first.size(), at + random() % 600);
    second.append(first, at, offset - at);
    std::size_t removed = 0, inserted = 0;
    switch (indels_only ? random() % 2 : random() % 4) {
      case 0: inserted = length; break;
      case 1: removed = length; break;
      case 2: removed = inserted = length; break;                  // substitution
      default: removed = length; inserted = 1 + random() % longest;  // replacement
    }
    removed = std::min(removed, first.size() - offset);
    second += Random(random, inserted);
    at = std::min(first.size(), offset + removed);
    // The equal bytes that follow, longer than the edit.
    const std::size_t keep = std::min(first.size() - at, gap);
    second.append(first, at, keep);
    at += keep;
  }
  second.append(first, at, std::string::npos);
  return second;
}

TEST(AlignQuality, InsertionsAndDeletionsCostExactlyTheEditDistance) {
  std::mt19937_64 random(1);
  for (int pair = 0; pair < 300; ++pair) {
    const std::string first = Random(random, 1024 + random() % (7 * 1024));
    const std::string second = Planted(random, first, true);
    ASSERT_EQ(AlignedCost(first, second), static_cast<std::uint64_t>(EdlibDistance(first, second)))
        << "pair " << pair;
  }
}

TEST(AlignQuality, SubstitutionsAndReplacementsCostAtMostATenthMore) {
  std::mt19937_64 random(2);
  for (int pair = 0; pair < 300; ++pair) {
    const std::string first = Random(random, 1024 + random() % (7 * 1024));
    const std::string second = Planted(random, first, false);
    const std::uint64_t exact = static_cast<std::uint64_t>(EdlibDistance(first, second));
    const std::uint64_t cost = AlignedCost(first, second);
    ASSERT_GE(cost, exact) << "pair " << pair;
    ASSERT_LE(cost * 10, exact * 11) << "pair " << pair;
  }
}

}  // namespace
}  // namespace dumpdiff_test
