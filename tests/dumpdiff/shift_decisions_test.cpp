// The aligner's decisions one by one, on small hand-made bytes: the verdict
// on a difference at its shift (JudgeAtShift), where a place that outlasts
// a short agreement must show itself (OutlastHayOf), the tie between two
// solid places (MeasureTie), the differences judged ahead (DenseAhead) and
// the window over a file or a stream (ByteWindow).
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "memory_source.h"
#include "random_bytes.h"
#include "shifts/byte_window.h"
#include "shifts/dense_ahead.h"
#include "shifts/file_pair.h"
#include "shifts/resync.h"
#include "shifts/shape.h"
#include "shifts/speed.h"
#include "shifts/tie.h"
#include "shifts/try_at_shift.h"
#include "test_sources.h"

namespace dumpdiff_test {
namespace {

using dumpdiff::AlignOptions;
using dumpdiff::AtShift;
using dumpdiff::ByteWindow;
using dumpdiff::DenseAhead;
using dumpdiff::EndsSeen;
using dumpdiff::FilePair;
using dumpdiff::JudgeAtShift;
using dumpdiff::kMinimumAgreement;
using dumpdiff::kShiftReach;
using dumpdiff::kSolidAgreement;
using dumpdiff::MakeResync;
using dumpdiff::MeasureTie;
using dumpdiff::MemoryByteSource;
using dumpdiff::OutlastHay;
using dumpdiff::OutlastHayOf;
using dumpdiff::Resync;
using dumpdiff::TakesAtShift;

const unsigned char* Bytes(const std::string& s) { return reinterpret_cast<const unsigned char*>(s.data()); }

// FILE1 and FILE2 from a difference at their first byte: `first` random,
// `second` made from it by `edit`.
struct JudgeCase {
  const char* name;
  std::string (*edit)(std::string);
  EndsSeen ends;
  bool found, solid, taken;
  std::uint64_t p, agree;
};

// `count` bytes of `s` from `at` inverted. (Out of line: inlined into the
// cases' lambdas, GCC takes their strings for short ones and warns.)
__attribute__((noinline)) std::string Flip(std::string s, std::size_t at, std::size_t count) {
  for (std::size_t k = 0; k < count; ++k) s[at + k] = static_cast<char>(~s[at + k]);
  return s;
}

constexpr std::size_t kJudged = 2 * kSolidAgreement + 4096;

// FILE2 of a change of 200 bytes at the start, a short agreement of 100
// and a byte changed after it; then, at FILE2's `at`, FILE1's
// kMinimumAgreement + 1 bytes that end where that agreement ends (its last
// bytes and the changed one): a place one diagonal on would outlast the
// agreement there.
std::string Outlasted(std::string first, std::size_t at) {
  std::string second = Flip(Flip(first, 0, 200), 300, 1);
  std::memcpy(&second[at], &first[300 - kMinimumAgreement], kMinimumAgreement + 1);
  return second;
}

TEST(JudgeAtShiftTest, ClosesADifferenceAtItsShiftOnlyWhenNoOtherPlaceCouldWin) {
  const std::uint64_t budget = 1 << 20;
  const JudgeCase cases[] = {
      {"one byte changed, then a solid agreement", [](std::string s) { return Flip(s, 0, 1); }, {}, true, true, true,
       1, kSolidAgreement},
      {"four bytes changed", [](std::string s) { return Flip(s, 0, 4); }, {}, true, true, true, 4, kSolidAgreement},
      {"a change of 200 bytes, within the reach at the shift", [](std::string s) { return Flip(s, 0, 200); }, {},
       true, true, true, 200, kSolidAgreement},
      {"a change longer than the reach at the shift", [](std::string s) { return Flip(s, 0, kShiftReach + 1); }, {},
       false, false, false, 0, 0},
      {"a byte inserted: another diagonal is as cheap",
       [](std::string s) { return s.substr(0, 1) + "x" + s.substr(1, s.size() - 2); }, {}, false, false, false, 0,
       0},
      {"a byte deleted: another diagonal is as cheap", [](std::string s) { return s.substr(1) + "x"; }, {}, false,
       false, false, 0, 0},
      {"a short agreement before the next difference, nothing outlasting it",
       [](std::string s) { return Flip(Flip(s, 0, 200), 300, 1); }, {}, true, false, true, 200, 100},
      {"a short agreement that a place within the search's reach outlasts", [](std::string s) { return Outlasted(s, 400); },
       {}, true, false, false, 200, 100},
      {"both files end on a diagonal a try would reach", [](std::string s) { return Flip(s, 0, 1); }, {true, 3}, false,
       false, false, 0, 0},
      {"an agreement that runs to both ends is solid",
       [](std::string s) { return Flip(s, 0, 1).substr(0, 5000); }, {true, 0}, true, true, true, 1, 4999},
  };
  const std::string first = RandomBytes(kJudged, 7);
  for (const JudgeCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::string a = first, b = c.edit(first);
    if (c.ends.both_ended) a.resize(b.size());
    const std::uint64_t avail = std::min(a.size(), b.size());
    const AtShift judged = JudgeAtShift(Bytes(a), Bytes(b), avail, c.ends, budget);
    EXPECT_EQ(judged.found, c.found);
    EXPECT_EQ(TakesAtShift(judged, budget), c.taken);
    if (!c.found) continue;
    EXPECT_EQ(judged.solid, c.solid);
    EXPECT_EQ(judged.p, c.p);
    EXPECT_EQ(judged.agree, c.agree);
  }
}

TEST(JudgeAtShiftTest, APlaceThatOutlastsCountsOnlyWithinTheSearchsBudget) {
  // The short agreement costs 200: past its own limit a search looks up to
  // 16 times that further, within its budget. An outlasting place 2000
  // bytes on is seen only with a budget.
  const std::string a = RandomBytes(kJudged, 11);
  const std::string b = Outlasted(a, 2000);
  const AtShift judged = JudgeAtShift(Bytes(a), Bytes(b), a.size(), EndsSeen{}, 1 << 20);
  ASSERT_TRUE(judged.found);
  EXPECT_FALSE(judged.solid);
  EXPECT_TRUE(TakesAtShift(judged, 0));
  EXPECT_FALSE(TakesAtShift(judged, 1 << 20));
}

// The hay must hold the needle of every place the search could see that
// outlasts `best`: at its one end the place one diagonal further than best,
// at the other the furthest the search's limit lets it start.
TEST(OutlastHayTest, TheHayReachesFromTheNextDiagonalToTheLastPlaceTheSearchSees) {
  struct Case {
    const char* name;
    std::uint64_t base[2];
    std::uint64_t i, j, agree, limit;
  };
  const Case cases[] = {
      {"same bases, a short agreement on the base diagonal", {0, 0}, 10, 10, 100, 500},
      {"FILE2 ahead, the agreement off the base diagonal", {1000, 5000}, 1200, 5050, 300, 4000},
      {"a long limit", {64, 128}, 100, 300, 1000, 1 << 20},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Resync best = MakeResync(c.i, c.j, c.agree, false, c.base);
    const std::uint64_t end[2] = {c.i + c.agree, c.j + c.agree};
    for (int s = 0; s < 2; ++s) {
      SCOPED_TRACE(s == 0 ? "needle of FILE1" : "needle of FILE2");
      const int other = 1 - s;
      const OutlastHay hay = OutlastHayOf(best, s, c.limit, c.base);
      // The needle: the kMinimumAgreement + 1 bytes of file s that end
      // where best's agreement ends (its last byte and one past it).
      EXPECT_EQ(hay.needle + kMinimumAgreement, end[s]);
      // One diagonal on: the needle lies one byte past best's own copy.
      EXPECT_EQ(hay.from, end[other] - kMinimumAgreement + 1);
      // The furthest such place starts in file s at the base and in the
      // other file where its first gram ends at the limit.
      const std::uint64_t start_other = c.base[other] + c.limit + 1 - kMinimumAgreement;
      const std::uint64_t needle_there = start_other + (hay.needle - c.base[s]);
      EXPECT_EQ(needle_there + kMinimumAgreement + 1, hay.end);
    }
  }
}

// Two solid places of one cost on different diagonals agree as long at
// first; MeasureTie measures how much further each goes.
TEST(MeasureTieTest, MeasuresOnlyTiesAndFindsWhichAgreesFurther) {
  // A run of zeros in both, one byte longer in FILE2, then the same tail:
  // on diagonal 0 the files agree to where FILE1's run ends, on diagonal 1
  // to the end of both.
  const std::size_t run = 3 * kSolidAgreement;
  std::string tail = RandomBytes(4096, 3);
  tail[0] = '\xff';
  const std::string first = std::string(run, '\0') + tail;
  const std::string second = std::string(run + 1, '\0') + tail;
  const std::uint64_t base[2] = {0, 0};
  struct Case {
    const char* name;
    Resync c, b;
    std::uint64_t c_reach, b_reach;  // 0: not measured
  };
  const std::uint64_t kEnds = ~std::uint64_t{0};
  const Case cases[] = {
      {"a tie: the place on the run's own diagonal ends with FILE1's run",
       MakeResync(10, 10, kSolidAgreement, false, base), MakeResync(9, 10, kSolidAgreement, false, base),
       run - 10, kEnds},
      {"of different costs: no tie", MakeResync(10, 10, kSolidAgreement, false, base),
       MakeResync(10, 11, kSolidAgreement, false, base), 0, 0},
      {"on one diagonal: no tie", MakeResync(10, 10, kSolidAgreement, false, base),
       MakeResync(10, 10, kSolidAgreement, false, base), 0, 0},
      {"one of them short: no tie", MakeResync(10, 10, kSolidAgreement, false, base),
       MakeResync(9, 10, 100, false, base), 0, 0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    auto one = MemoryByteSource("a", first);
    auto two = MemoryByteSource("b", second);
    AlignOptions options;
    FilePair files(*one, *two, options);
    Resync c = k.c, b = k.b;
    ASSERT_FALSE(MeasureTie(files, c, b).has_value());
    EXPECT_EQ(c.reach, k.c_reach);
    EXPECT_EQ(b.reach, k.b_reach);
    if (k.c_reach != 0) {
      EXPECT_TRUE(dumpdiff::Better(b, c));
    }
  }
}

// What the threads judge ahead is what JudgeAtShift() says of the same
// bytes, difference by difference, for any thread count.
TEST(DenseAheadTest, JudgesEveryDifferenceAfterAnAgreementAsTheDriverWould) {
  std::string first = RandomBytes(256 * 1024, 5);
  std::string second = first;
  // A difference every 100 to 300 bytes, 1 to 8 bytes each, at shift 0.
  std::vector<std::uint64_t> starts;
  std::mt19937_64 random(9);
  for (std::uint64_t at = 1000; at + 400 < second.size(); at += 100 + random() % 200) {
    const std::size_t count = 1 + random() % 8;
    for (std::size_t k = 0; k < count; ++k) second[at + k] = static_cast<char>(~second[at + k]);
    starts.push_back(at);
  }
  for (unsigned threads : {2u, 3u, 8u}) {
    SCOPED_TRACE(threads);
    auto one = MemoryByteSource("a", first);
    auto two = MemoryByteSource("b", second);
    AlignOptions options;
    options.threads = threads;
    FilePair files(*one, *two, options);
    DenseAhead dense(files);
    const std::uint64_t from = starts.front();
    ASSERT_FALSE(dense.Judge(from, 0, 128 * 1024).has_value());
    ASSERT_TRUE(dense.judged());
    std::size_t checked = 0;
    for (std::uint64_t at : starts) {
      if (at >= dense.to()) break;
      const std::uint64_t here[2] = {at, at};
      const auto found = dense.Find(here);
      ASSERT_TRUE(found.ok());
      ASSERT_NE(found.value(), nullptr) << "at " << at;
      const DenseAhead::Judged& judged = *found.value();
      EXPECT_EQ(judged.offset, at);
      const std::uint64_t avail = std::min<std::uint64_t>(first.size() - at, dumpdiff::kJudgeLook + 1);
      const AtShift expected =
          JudgeAtShift(Bytes(first) + at, Bytes(second) + at, std::min<std::uint64_t>(avail, first.size() - at),
                       EndsSeen{}, dumpdiff::kLargestWindow);
      EXPECT_EQ(judged.at_shift.found, expected.found) << "at " << at;
      EXPECT_EQ(judged.at_shift.p, expected.p) << "at " << at;
      // Its hunks cover the changed bytes, at the shift.
      std::uint64_t covered = 0;
      const dumpdiff::Hunk* hunks = dense.hunks(judged);
      for (std::uint32_t k = 0; k < judged.hunk_count; ++k) {
        EXPECT_EQ(hunks[k].first_offset, hunks[k].second_offset);
        covered += hunks[k].first_length;
      }
      EXPECT_LE(covered, judged.at_shift.p);
      EXPECT_GE(covered, 1u);
      ++checked;
    }
    EXPECT_GT(checked, 100u);
  }
}

// The window hands back the source's bytes wherever they lie (in memory or
// read again), and knows the source's end, for files and streams and any
// read size.
TEST(ByteWindowTest, HoldsTheSourcesBytesAndItsEndForEveryReadSize) {
  const std::string bytes = RandomBytes(300 * 1000 + 7, 13);
  struct Case {
    const char* name;
    bool stream;
    std::size_t resident, read_size;
  };
  const Case cases[] = {
      {"a file, all in memory", false, 1 << 20, 4096},
      {"a file, a little in memory, odd reads", false, 16 * 1024, 4093},
      {"a file, one large read", false, 64 * 1024, 1 << 20},
      {"a stream, small reads", true, 1 << 20, 1000},
      {"a stream, large reads", true, 1 << 20, 256 * 1024},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::unique_ptr<dumpdiff::ByteSource> source =
        c.stream ? std::unique_ptr<dumpdiff::ByteSource>(new StreamSource("s", bytes)) : MemoryByteSource("f", bytes);
    ByteWindow window(*source, 1 << 20, c.resident, c.read_size);
    // Each fill asks for `step` more bytes, keeps two steps and holds the
    // last in memory (a file's window holds `resident` bytes in memory).
    const std::uint64_t step = std::min<std::uint64_t>(50 * 1000, c.resident / 2);
    std::uint64_t want = 0;
    while (!window.ended()) {
      want += step;
      const std::uint64_t keep = want - std::min(want, 2 * step);
      ASSERT_FALSE(window.Fill(keep, want, want - step).has_value());
      EXPECT_GE(window.end(), std::min<std::uint64_t>(want, bytes.size()));
      EXPECT_LE(window.begin(), keep);
      EXPECT_EQ(window.ended(), window.end() == bytes.size());
      // Bytes from the window's start (read again, of a file), its middle
      // and up to its end.
      const std::uint64_t offsets[] = {window.begin(), (window.begin() + window.end()) / 2, window.end() - 100};
      ASSERT_GE(window.end() - window.begin(), 100u);
      for (std::uint64_t offset : offsets) {
        const auto got = window.Bytes(offset, 100);
        ASSERT_TRUE(got.ok());
        EXPECT_EQ(std::memcmp(got.value(), bytes.data() + offset, 100), 0) << "at " << offset;
      }
      ASSERT_LT(want, 10 * bytes.size());
    }
    EXPECT_EQ(window.end(), bytes.size());
    EXPECT_FALSE(window.Finish().has_value());
  }
}

}  // namespace
}  // namespace dumpdiff_test
