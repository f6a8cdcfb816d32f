// Work taken up ahead of the driver on the threads: wherever it is taken up
// and however many threads take it, the list is the one driver's, and the
// tables of the comparisons ahead answer as the driver's would.
#include <gtest/gtest.h>

#include <limits>
#include <random>
#include <string>
#include <vector>

#include "dense_pairs.h"
#include "hunk_checker.h"
#include "random_bytes.h"
#include "shifts/align.h"
#include "shifts/align_ahead.h"
#include "shifts/fingerprint_table.h"
#include "shifts/neighbour_join.h"
#include "test_sources.h"

namespace dumpdiff_test {
namespace {

using dumpdiff::AheadCounts;
using dumpdiff::AlignOptions;
using dumpdiff::AlignSummary;
using dumpdiff::Hunk;

constexpr std::size_t KiB = 1024, MiB = 1024 * KiB;

struct Listed {
  std::vector<Hunk> hunks;
  AlignSummary summary;
  AheadCounts counts;
};

// The list of one driver on one thread.
Listed Alone(const std::string& first, const std::string& second, std::uint64_t most = 0) {
  const auto a = Source("a", first, false), b = Source("b", second, false);
  AlignOptions options;
  options.threads = 1;
  options.max_hunks = most;
  HunkList list;
  const dumpdiff::Outcome<AlignSummary> outcome = dumpdiff::Align(*a, *b, options, list);
  EXPECT_TRUE(outcome.ok());
  return {list.hunks, outcome.ok() ? outcome.value() : AlignSummary(), {}};
}

// The list with work taken up ahead wherever the driver is, every
// `stretch` bytes, on `threads` threads.
Listed Ahead(const std::string& first, const std::string& second, unsigned threads, std::uint64_t stretch) {
  const auto a = Source("a", first, false), b = Source("b", second, false);
  AlignOptions options;
  options.threads = threads;
  options.ahead_below = std::numeric_limits<double>::infinity();
  options.ahead_moves = 0;
  options.ahead_stretch = stretch;
  EXPECT_TRUE(dumpdiff::AlignsAhead(*a, *b, options));
  HunkList list;
  dumpdiff::NeighbourJoiner joiner(0, list);
  Listed listed;
  const dumpdiff::Outcome<AlignSummary> outcome = dumpdiff::AlignAhead(*a, *b, options, joiner, &listed.counts);
  EXPECT_TRUE(outcome.ok());
  if (outcome.ok()) listed.summary = joiner.Finish(outcome.value());
  listed.hunks = list.hunks;
  return listed;
}

// Rows of random lengths, a tenth of them rewritten (some longer, some
// shorter), one in thirty deleted and one in thirty new: a table after a
// batch, where the shift moves at nearly every hunk.
std::pair<std::string, std::string> RowsPair(std::uint64_t seed, std::size_t size) {
  std::mt19937_64 random(seed);
  std::string first, second;
  while (first.size() < size) {
    const std::string row = RandomBytes(40 + random() % 360, random());
    first += row;
    switch (random() % 30) {
      case 0: break;  // deleted
      case 1: second += RandomBytes(40 + random() % 360, random()) + row; break;  // one new before it
      case 2: case 3: case 4: second += RandomBytes(row.size() + random() % 41 - 20, random()); break;
      default: second += row;
    }
  }
  return {first, second};
}

TEST(AlignAhead, GivesTheListOfOneDriver) {
  // `joins`: the work ahead falls in with the driver, so that some of the
  // list comes from it. (Where every difference closes at its shift, no
  // search spends the budget, and one taken up ahead never has the
  // driver's: its work is only checked to go nowhere.)
  struct Case {
    const char* name;
    std::string first, second;
    bool joins;
  };
  std::vector<Case> cases;
  {
    const DensePair program = MakeDensePair(71, 3 * MiB, false, 300);
    cases.push_back({"a program's two builds", program.first, program.second, false});
    const DensePair repetitive = MakeDensePair(72, 3 * MiB, true, 300);
    cases.push_back({"repetitive code", repetitive.first, repetitive.second, false});
    const auto rows = RowsPair(73, 3 * MiB);
    cases.push_back({"rows after a batch", rows.first, rows.second, true});
    // Dense changes, a block of 200 KiB deleted and one of 300 KiB inserted:
    // shifts that move further than a stretch.
    const DensePair moved = MakeDensePair(74, 3 * MiB, false, 0);
    std::string second = moved.second;
    second.erase(1 * MiB, 200 * KiB);
    second.insert(2 * MiB, RandomBytes(300 * KiB, 75));
    cases.push_back({"blocks deleted and inserted", moved.first, second, false});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Listed alone = Alone(c.first, c.second);
    ASSERT_EQ(CheckHunks(c.first, c.second, alone.hunks), "");
    ASSERT_GT(alone.hunks.size(), 1000u);
    std::uint64_t used = 0;
    for (const unsigned threads : {8u, 11u}) {
      for (const std::uint64_t stretch : {64 * KiB, 160 * KiB}) {
        SCOPED_TRACE(std::to_string(threads) + " threads, " + std::to_string(stretch) + " bytes apart");
        const Listed ahead = Ahead(c.first, c.second, threads, stretch);
        EXPECT_EQ(ahead.hunks, alone.hunks);
        EXPECT_EQ(ahead.summary.matched_bytes, alone.summary.matched_bytes);
        EXPECT_EQ(ahead.summary.first_size, alone.summary.first_size);
        EXPECT_EQ(ahead.summary.second_size, alone.summary.second_size);
        EXPECT_GT(ahead.counts.taken_up, 0u);
        used += ahead.counts.used;

      }
    }
    if (c.joins) {
      EXPECT_GT(used, 0u);
    }
  }
}

// A limit stops the list where the one driver's stops, wherever the work
// ahead has got to.
TEST(AlignAhead, StopsWhereOneDriverStops) {
  const DensePair pair = MakeDensePair(76, 3 * MiB, false, 300);
  const auto a = Source("a", pair.first, false), b = Source("b", pair.second, false);
  const std::size_t all = Alone(pair.first, pair.second).hunks.size();
  ASSERT_GT(all, 20000u);
  for (const std::uint64_t most : {1u, 5000u, 20000u}) {
    const Listed alone = Alone(pair.first, pair.second, most);
    AlignOptions options;
    options.threads = 8;
    options.max_hunks = most;
    options.ahead_below = std::numeric_limits<double>::infinity();
    options.ahead_moves = 0;
    options.ahead_stretch = 128 * KiB;
    HunkList list;
    const dumpdiff::Outcome<AlignSummary> outcome = dumpdiff::Align(*a, *b, options, list);
    ASSERT_TRUE(outcome.ok());
    EXPECT_EQ(list.hunks, alone.hunks) << "--max " << most;
    EXPECT_EQ(outcome.value().matched_bytes, alone.summary.matched_bytes) << "--max " << most;
    EXPECT_TRUE(outcome.value().stopped);
  }
}

// A sparse table holds only what is filled and answers slot for slot as the
// full one: the same finds and offsets for a run of notes and look-ups
// that share slots, fill a file's share and wrap around the end; until it
// has no room left, which it says.
TEST(AlignAhead, ASparseTableAnswersAsTheFullOne) {
  std::mt19937_64 random(77);
  for (const std::size_t per_file : {std::size_t{64}, std::size_t{5000}}) {
    dumpdiff::FingerprintTable full(per_file), sparse(per_file, true);
    // Keys from a small set, so that they meet; some that share a slot.
    std::vector<std::uint64_t> keys;
    for (int k = 0; k < 3000; ++k) keys.push_back(random());
    for (int k = 0; k < 300; ++k) keys.push_back(keys[k] ^ 1);
    for (int round = 0; round < 3; ++round) {
      for (int step = 0; step < 40000; ++step) {
        const std::uint64_t key = keys[random() % keys.size()];
        const int side = static_cast<int>(random() % 2);
        const std::uint64_t offset = random() % 100000;
        const bool note = random() % 4 != 0;
        std::uint32_t from_full = 0, from_sparse = 0;
        const bool found_full = full.NoteAndFind(side, key, offset, note, from_full);
        const bool found_sparse = sparse.NoteAndFind(side, key, offset, note, from_sparse);
        ASSERT_EQ(found_sparse, found_full) << "step " << step;
        if (found_full) {
          ASSERT_EQ(from_sparse, from_full) << "step " << step;
        }
        ASSERT_EQ(sparse.full(), full.full());
        if (full.full()) {
          full.Clear();
          sparse.Clear();
        }
      }
      full.Clear();
      sparse.Clear();
    }
    EXPECT_FALSE(sparse.overflowed());
  }
  // More slots filled than it has room for.
  dumpdiff::FingerprintTable sparse(1u << 20, true);
  for (std::uint64_t k = 0; k < 100000 && !sparse.overflowed(); ++k) {
    std::uint32_t other;
    sparse.NoteAndFind(0, random(), k, true, other);
  }
  EXPECT_TRUE(sparse.overflowed());
}

}  // namespace
}  // namespace dumpdiff_test
