// The fingerprint table keeps the low 32 bits of each offset: an offset is
// widened back to 64 bits from the end of the window it lies in, whatever
// 4 GiB boundary lies between.
#include <gtest/gtest.h>

#include <cstdint>

#include "shifts/fingerprint_table.h"

namespace dumpdiff_test {
namespace {

using dumpdiff::FingerprintTable;

constexpr std::uint64_t kFourGiB = std::uint64_t{1} << 32;

TEST(FingerprintTableTest, WidensAnOffsetToTheOneJustBelowTheEnd) {
  struct Case {
    const char* name;
    std::uint64_t end;
    std::uint32_t low;
    std::uint64_t offset;
  };
  const Case cases[] = {
      {"a small file", 100, 99, 99},
      {"a small file, its first byte", 100, 0, 0},
      {"the last byte below 4 GiB", kFourGiB, 0xffffffffu, kFourGiB - 1},
      {"the end just past 4 GiB, an offset just below it", kFourGiB + 5, 0xfffffffeu, kFourGiB - 2},
      {"the end just past 4 GiB, an offset past it", kFourGiB + 5, 3, kFourGiB + 3},
      {"the byte just before the end", kFourGiB + 5, 4, kFourGiB + 4},
      {"the end itself is not below it: 4 GiB back", 5 * kFourGiB + 10, 10, 4 * kFourGiB + 10},
      {"nearly 4 GiB back", 5 * kFourGiB + 10, 11, 4 * kFourGiB + 11},
      {"past 20 GiB", 5 * kFourGiB + 10, 9, 5 * kFourGiB + 9},
  };
  for (const Case& c : cases) EXPECT_EQ(FingerprintTable::WidenOffset(c.low, c.end), c.offset) << c.name;
}

// An offset of each file noted past 4 GiB comes back from the other
// file's look-up, widened to where it was.
TEST(FingerprintTableTest, OffsetsNotedPastFourGiBComeBackWhole) {
  FingerprintTable table(1024);
  const std::uint64_t key = 0x0123456789abcdefu;
  const std::uint64_t first = 3 * kFourGiB - 16, second = 3 * kFourGiB + 40;
  std::uint32_t low = 0;
  EXPECT_FALSE(table.NoteAndFind(0, key, first, true, low));
  ASSERT_TRUE(table.NoteAndFind(1, key, second, true, low));
  EXPECT_EQ(FingerprintTable::WidenOffset(low, 3 * kFourGiB + 100), first);
  // A later offset under the same key is not noted: the first one makes
  // the cheaper hunk.
  ASSERT_TRUE(table.NoteAndFind(0, key, first + 500, true, low));
  EXPECT_EQ(FingerprintTable::WidenOffset(low, 3 * kFourGiB + 100), second);
  ASSERT_TRUE(table.NoteAndFind(1, key, second + 500, false, low));
  EXPECT_EQ(FingerprintTable::WidenOffset(low, 3 * kFourGiB + 100), first);
  table.Clear();
  EXPECT_FALSE(table.NoteAndFind(1, key, second, false, low));
}

}  // namespace
}  // namespace dumpdiff_test
