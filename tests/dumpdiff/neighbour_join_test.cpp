// Neighbouring hunks joined where one changed hunk costs less: a table of
// planted neighbours through the joiner, each list applied to the files it
// was made from; and the aligner's lists, in which no two neighbours are
// cheaper joined.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "dense_pairs.h"
#include "hunk_checker.h"
#include "random_bytes.h"
#include "shifts/neighbour_join.h"
#include "shifts/shape.h"
#include "test_sources.h"

namespace dumpdiff_test {
namespace {

using dumpdiff::AlignOptions;
using dumpdiff::AlignSummary;
using dumpdiff::Hunk;
using dumpdiff::HunkContext;
using dumpdiff::JoinIsCheaper;
using dumpdiff::NeighbourJoiner;

// A hunk of `n` bytes of FILE1 and `m` of FILE2, `gap` equal bytes after the
// one before it (or after the files' start).
struct Planted {
  std::uint64_t gap, n, m;
};

// Which of the planted hunks each joined one spans, first to last.
struct Span {
  std::size_t from, to;
};

struct Pair {
  std::string first, second;
  std::vector<Hunk> hunks;
};

// The files that the planted hunks make: random bytes, the new ones each
// unlike the old at the hunk's edges, and 100 equal bytes after the last.
Pair Make(const std::vector<Planted>& planted) {
  Pair pair;
  std::uint64_t seed = 500;
  for (const Planted& p : planted) {
    const std::string equal = RandomBytes(p.gap, seed++);
    pair.first += equal;
    pair.second += equal;
    pair.hunks.push_back(Hunk{pair.first.size(), p.n, pair.second.size(), p.m});
    pair.first += RandomBytes(p.n, seed++);
    std::string added = RandomBytes(p.m, seed++);
    for (char& c : added) c = static_cast<char>(c | 0x80);
    for (std::size_t k = pair.first.size() - p.n; k < pair.first.size(); ++k) pair.first[k] &= 0x7f;
    pair.second += added;
  }
  const std::string tail = RandomBytes(100, seed);
  pair.first += tail;
  pair.second += tail;
  return pair;
}

struct Recorder final : dumpdiff::HunkSink {
  void OnHunk(const Hunk& hunk, const HunkContext* first, const HunkContext*) override {
    hunks.push_back(hunk);
    lines.push_back(first == nullptr ? ~std::uint64_t{0} : first->line_offset);
  }
  std::vector<Hunk> hunks;
  std::vector<std::uint64_t> lines;
};

// Each hunk through the joiner with its FILE1 line offset as its lines.
AlignSummary Feed(const std::vector<Hunk>& hunks, std::uint64_t max_hunks, Recorder& sink) {
  NeighbourJoiner joiner(max_hunks, sink);
  for (const Hunk& h : hunks) {
    HunkContext context;
    context.line_offset = h.first_offset;
    if (!joiner.WantsMore()) break;
    joiner.OnHunk(h, &context, &context);
  }
  return joiner.Finish(AlignSummary());
}

TEST(NeighbourJoin, APlantedNeighbourJoinsWhereOneChangedHunkCostsLess) {
  const std::size_t most = dumpdiff::kMostHeldHunks;
  struct Case {
    const char* name;
    std::vector<Planted> planted;
    std::vector<Span> joined;
  };
  std::vector<Case> cases = {
      {"a deletion and an insertion 3 bytes apart: one change of 13", {{50, 10, 0}, {3, 0, 10}}, {{0, 1}}},
      {"9 equal bytes between: 19 against 20", {{50, 10, 0}, {9, 0, 10}}, {{0, 1}}},
      {"10 equal bytes between: as dear as the two, not joined", {{50, 10, 0}, {10, 0, 10}}, {{0, 0}, {1, 1}}},
      {"an insertion before a deletion", {{50, 0, 7}, {2, 7, 0}}, {{0, 1}}},
      {"two insertions never join", {{50, 0, 10}, {1, 0, 10}}, {{0, 0}, {1, 1}}},
      {"two changes of equal sides never join", {{50, 4, 4}, {1, 4, 4}}, {{0, 0}, {1, 1}}},
      {"changes that lean apart: 1,049 -> 1,892, 40 equal, 2,403 -> 1,446 (3,492 against 4,295)",
       {{50, 1049, 1892}, {40, 2403, 1446}},
       {{0, 1}}},
      {"a chain: the join takes in the next", {{50, 10, 0}, {1, 0, 5}, {1, 0, 20}}, {{0, 2}}},
      {"a join makes the hunk before it joinable", {{50, 0, 10}, {1, 0, 3}, {1, 5, 0}}, {{0, 2}}},
      {"an insertion takes in the deletions before it", {{50, 3, 0}, {1, 3, 0}, {1, 3, 0}, {1, 0, 100}}, {{0, 3}}},
      {"a balanced change between stops the chain", {{50, 10, 0}, {1, 4, 4}, {1, 0, 10}},
       {{0, 0}, {1, 1}, {2, 2}}},
      {"far apart: each alone", {{50, 10, 0}, {1000, 0, 10}, {1000, 10, 0}}, {{0, 0}, {1, 1}, {2, 2}}},
      // The second and third join into one that leans as the first does;
      // the fourth turns it the other way, and then the first joins it
      // too, 1 equal byte before the joined hunk's start.
      {"a join far from the hunk before it can still take that hunk in",
       {{50, 0, 3}, {1, 3, 55}, {42, 51, 3}, {1, 16, 0}},
       {{0, 3}}},
      {"a pair joins, the next pair too", {{50, 10, 0}, {2, 0, 10}, {500, 0, 30}, {5, 30, 0}}, {{0, 1}, {2, 3}}},
  };
  // More hunks waiting than are held: the oldest go on as they are.
  Case held{"past the most hunks held", {}, {}};
  for (std::size_t k = 0; k < most + 10; ++k) held.planted.push_back({k == 0 ? 50u : 1u, 3, 0});
  held.planted.push_back({1, 0, 100000});
  for (std::size_t k = 0; k < 10; ++k) held.joined.push_back({k, k});
  held.joined.push_back({10, most + 10});
  cases.push_back(held);

  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Pair pair = Make(c.planted);
    ASSERT_EQ(CheckHunks(pair.first, pair.second, pair.hunks), "");
    std::vector<Hunk> expected;
    for (const Span& s : c.joined) {
      const Hunk& a = pair.hunks[s.from];
      const Hunk& b = pair.hunks[s.to];
      expected.push_back(s.from == s.to ? a : dumpdiff::Joined(a, b));
    }
    Recorder sink;
    const AlignSummary summary = Feed(pair.hunks, 0, sink);
    EXPECT_EQ(sink.hunks, expected) << DescribeHunks(sink.hunks);
    EXPECT_EQ(CheckHunks(pair.first, pair.second, sink.hunks), "") << DescribeHunks(sink.hunks);
    EXPECT_LE(EditCost(sink.hunks), EditCost(pair.hunks));
    // Each goes on with the lines of its first part.
    for (std::size_t k = 0; k < sink.hunks.size(); ++k) EXPECT_EQ(sink.lines[k], sink.hunks[k].first_offset);
    std::uint64_t counted = summary.hunks[0] + summary.hunks[1] + summary.hunks[2];
    EXPECT_EQ(counted, expected.size());
    if (expected.size() >= 2) {
      // A limit counts the joined hunks.
      Recorder limited;
      const AlignSummary stopped = Feed(pair.hunks, 1, limited);
      EXPECT_EQ(limited.hunks, std::vector<Hunk>(expected.begin(), expected.begin() + 1));
      EXPECT_TRUE(stopped.stopped);
    }
  }
}

// No two neighbours that are cheaper joined.
std::string CheaperJoined(const std::vector<Hunk>& hunks) {
  for (std::size_t k = 1; k < hunks.size(); ++k) {
    if (JoinIsCheaper(hunks[k - 1], hunks[k])) return DescribeHunks({hunks[k - 1], hunks[k]});
  }
  return "";
}

// The aligner's lists on pairs whose edits lie close together, on every
// thread count and for streams.
TEST(NeighbourJoin, NoTwoNeighboursOfTheAlignersListAreCheaperJoined) {
  struct Files {
    const char* name;
    std::string first, second;
  };
  std::vector<Files> sources;
  for (unsigned indel_every : {1u, 3u, 40u}) {
    const DensePair pair = MakeDensePair(70 + indel_every, 256 * 1024, false, indel_every);
    sources.push_back({"dense, indels", pair.first, pair.second});
  }
  {
    // Deletions and insertions a few dozen bytes apart.
    std::string first = RandomBytes(200000, 80), second;
    std::uint64_t at = 0, seed = 81;
    for (std::uint64_t k = 0; at + 200 < first.size(); ++k) {
      const std::uint64_t keep = 30 + k % 50, cut = 1 + k % 37;
      second.append(first, at, keep);
      if (k % 2 == 0) {
        at += keep + cut;
      } else {
        second += RandomBytes(cut + k % 5, seed++);
        at += keep;
      }
    }
    second.append(first, at, std::string::npos);
    sources.push_back({"insertions and deletions close together", first, second});
  }
  for (const Files& source : sources) {
    SCOPED_TRACE(source.name);
    std::vector<Hunk> lists[4];
    int n = 0;
    for (unsigned threads : {0u, 1u, 3u, 8u}) {
      const std::unique_ptr<dumpdiff::ByteSource> a = Source("a", source.first, threads == 0);
      const std::unique_ptr<dumpdiff::ByteSource> b = Source("b", source.second, threads == 0);
      AlignOptions options;
      options.threads = std::max(threads, 1u);
      HunkList list;
      const dumpdiff::Outcome<AlignSummary> outcome = dumpdiff::Align(*a, *b, options, list);
      ASSERT_TRUE(outcome.ok());
      EXPECT_EQ(CheckHunks(source.first, source.second, list.hunks), "");
      EXPECT_EQ(CheaperJoined(list.hunks), "");
      std::uint64_t in_hunks = 0;
      for (const Hunk& h : list.hunks) in_hunks += h.first_length;
      EXPECT_EQ(outcome.value().matched_bytes, source.first.size() - in_hunks);
      lists[n++] = list.hunks;
    }
    for (const std::vector<Hunk>& list : lists) EXPECT_EQ(list, lists[0]);
  }
}

}  // namespace
}  // namespace dumpdiff_test
