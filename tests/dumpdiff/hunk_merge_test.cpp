// --merge with --shifts: the joined list against the aligner's own, on
// pairs with planted edits at known distances; every joined list goes
// through the checker (FILE1 with the hunks applied gives FILE2).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "hunk_checker.h"
#include "random_bytes.h"
#include "shifts/hunk_merge.h"
#include "test_sources.h"

namespace dumpdiff_test {
namespace {

using dumpdiff::AlignOptions;
using dumpdiff::AlignSummary;
using dumpdiff::Hunk;
using dumpdiff::HunkContext;

// FILE2 from FILE1 and (offset, removed, inserted) edits in order.
struct Edit {
  std::uint64_t offset, removed, inserted;
};
std::string Plant(const std::string& first, const std::vector<Edit>& edits) {
  std::string second;
  std::uint64_t from = 0, seed = 100;
  for (const Edit& e : edits) {
    second.append(first, from, e.offset - from);
    second += RandomBytes(e.inserted, seed++);
    from = e.offset + e.removed;
  }
  return second.append(first, from, std::string::npos);
}

// Keeps the hunks and each one's lines in both files.
struct Recorder final : dumpdiff::HunkSink {
  void OnHunk(const Hunk& hunk, const HunkContext* first, const HunkContext* second) override {
    hunks.push_back(hunk);
    for (const HunkContext* context : {first, second}) {
      lines.push_back(context == nullptr
                          ? std::string("none")
                          : std::to_string(context->line_offset) + ":" +
                                std::string(reinterpret_cast<const char*>(context->bytes), context->count));
    }
  }
  std::vector<Hunk> hunks;
  std::vector<std::string> lines;  // two a hunk
};

struct Listing {
  Recorder sink;
  AlignSummary summary;
};

// gap < 0: the aligner alone, as without --merge.
Listing List(const std::string& first, const std::string& second, long long gap,
            AlignOptions options = AlignOptions(), bool streams = false) {
  const std::unique_ptr<dumpdiff::ByteSource> a = Source("a", first, streams), b = Source("b", second, streams);
  Listing listing;
  dumpdiff::Outcome<AlignSummary> outcome =
      gap < 0 ? dumpdiff::Align(*a, *b, options, listing.sink)
              : dumpdiff::AlignMerged(*a, *b, options, static_cast<std::uint64_t>(gap), listing.sink);
  EXPECT_TRUE(outcome.ok());
  if (outcome.ok()) listing.summary = outcome.value();
  return listing;
}

std::uint64_t End(const Hunk& h) { return h.first_offset + h.first_length; }

// Empty when `joined` is `parts` with exactly the hunks at most `gap` equal
// bytes apart joined: each joined hunk starts where a part does in both
// files and ends where a later part does, the parts it covers are at most
// `gap` apart, and the parts on either side of a boundary farther.
std::string CheckJoined(const std::vector<Hunk>& parts, const std::vector<Hunk>& joined, std::uint64_t gap) {
  std::size_t p = 0;
  for (std::size_t k = 0; k < joined.size(); ++k) {
    const Hunk& h = joined[k];
    const std::string where = "joined hunk " + std::to_string(k) + ": ";
    if (p == parts.size()) return where + "no part left";
    if (h.first_offset != parts[p].first_offset || h.second_offset != parts[p].second_offset) {
      return where + "does not start where a part does";
    }
    if (p > 0 && parts[p].first_offset - End(parts[p - 1]) <= gap) return where + "should join the one before";
    while (p + 1 < parts.size() && parts[p + 1].first_offset - End(parts[p]) <= gap) ++p;
    if (End(h) != End(parts[p]) ||
        h.second_offset + h.second_length != parts[p].second_offset + parts[p].second_length) {
      return where + "does not end where its last part does";
    }
    ++p;
  }
  if (p != parts.size()) return "parts left over after the last joined hunk";
  return "";
}

// Edits at known distances: the equal stretches between their hunks are
// 40, 100, 1,000 and 100,000 bytes, and a few of a few bytes where the
// aligner splits a short stretch into the hunks of a shortest script.
const std::vector<Edit> kEdits = {
    {1000, 0, 10},           // inserted
    {1040, 10, 0},           // deleted, 40 bytes on
    {1150, 3, 3},            // changed, 100 bytes on
    {2153, 0, 40},           // 1,000 bytes on
    {102153, 40, 0},         // 100,000 bytes on
    {150000, 0, 2},          // three edits a few bytes apart
    {150005, 3, 0},
    {150012, 1, 1},
    {300000, 5000, 70000},   // long, and a last one at the very end
    {399990, 10, 0},
};

TEST(HunkMerge, JoinsExactlyTheHunksAtMostGapApart) {
  const std::string first = RandomBytes(400000, 1);
  const std::string second = Plant(first, kEdits);
  const Listing parts = List(first, second, -1);
  ASSERT_EQ(CheckHunks(first, second, parts.sink.hunks), "") << DescribeHunks(parts.sink.hunks);
  ASSERT_GE(parts.sink.hunks.size(), kEdits.size());

  const struct {
    std::uint64_t gap;
    std::size_t joined;  // hunks left
  } cases[] = {{0, parts.sink.hunks.size()}, {2, 0}, {39, 0}, {40, 0}, {100, 0}, {999, 0},
               {1000, 0}, {100000, 0}, {1u << 30, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE("gap " + std::to_string(c.gap));
    const Listing joined = List(first, second, static_cast<long long>(c.gap));
    EXPECT_EQ(CheckHunks(first, second, joined.sink.hunks), "") << DescribeHunks(joined.sink.hunks);
    EXPECT_EQ(CheckJoined(parts.sink.hunks, joined.sink.hunks, c.gap), "") << DescribeHunks(joined.sink.hunks);
    if (c.joined != 0) {
      EXPECT_EQ(joined.sink.hunks.size(), c.joined);
    }
    // The summary counts the joined hunks, their bytes, and the bytes
    // left outside them.
    const AlignSummary& s = joined.summary;
    std::uint64_t kinds[3] = {0, 0, 0}, in_first = 0, changed[2] = {0, 0};
    for (const Hunk& h : joined.sink.hunks) {
      ++kinds[static_cast<int>(h.kind())];
      in_first += h.first_length;
      if (h.kind() == dumpdiff::HunkKind::changed) {
        changed[0] += h.first_length;
        changed[1] += h.second_length;
      }
    }
    for (int kind = 0; kind < 3; ++kind) EXPECT_EQ(s.hunks[kind], kinds[kind]) << kind;
    EXPECT_EQ(s.changed_first_bytes, changed[0]);
    EXPECT_EQ(s.changed_second_bytes, changed[1]);
    EXPECT_EQ(s.matched_bytes, first.size() - in_first);
    EXPECT_TRUE(s.differ);
    EXPECT_FALSE(s.stopped);
    EXPECT_EQ(s.first_size, first.size());
    EXPECT_EQ(s.second_size, second.size());
  }
  // An insertion and a deletion 40 bytes apart are one changed hunk that
  // covers both: 10 inserted bytes, the 40 equal ones and 10 deleted.
  const Listing forty = List(first, second, 40);
  EXPECT_EQ(forty.sink.hunks[0], (Hunk{1000, 50, 1000, 50}));
  const Listing thirty_nine = List(first, second, 39);
  EXPECT_EQ(thirty_nine.sink.hunks[0], (Hunk{1000, 0, 1000, 10}));
}

TEST(HunkMerge, GapZeroIsTheAlignersOwnList) {
  const std::string first = RandomBytes(400000, 2);
  const std::string second = Plant(first, kEdits);
  AlignOptions options;
  options.want_context = true;
  const Listing parts = List(first, second, -1, options);
  const Listing joined = List(first, second, 0, options);
  EXPECT_EQ(joined.sink.hunks, parts.sink.hunks);
  EXPECT_EQ(joined.sink.lines, parts.sink.lines);
  const AlignSummary &x = joined.summary, &y = parts.summary;
  for (int kind = 0; kind < 3; ++kind) EXPECT_EQ(x.hunks[kind], y.hunks[kind]);
  EXPECT_EQ(x.changed_first_bytes, y.changed_first_bytes);
  EXPECT_EQ(x.changed_second_bytes, y.changed_second_bytes);
  EXPECT_EQ(x.inserted_bytes, y.inserted_bytes);
  EXPECT_EQ(x.deleted_bytes, y.deleted_bytes);
  EXPECT_EQ(x.matched_bytes, y.matched_bytes);
  EXPECT_EQ(x.first_size, y.first_size);
  EXPECT_EQ(x.second_size, y.second_size);
}

// --max counts joined hunks: the first N of the whole joined list, and a
// stop only where one more is known to come.
TEST(HunkMerge, MaxCountsJoinedHunks) {
  const std::string first = RandomBytes(400000, 3);
  const std::string second = Plant(first, kEdits);
  const Listing all = List(first, second, 100);
  const std::size_t total = all.sink.hunks.size();
  ASSERT_GE(total, 4u);
  for (std::size_t n = 1; n <= total; ++n) {
    SCOPED_TRACE("--max " + std::to_string(n));
    AlignOptions options;
    options.max_hunks = n;
    const Listing some = List(first, second, 100, options);
    EXPECT_EQ(some.sink.hunks, std::vector<Hunk>(all.sink.hunks.begin(), all.sink.hunks.begin() + n));
    EXPECT_EQ(CheckHunks(first, second, some.sink.hunks, false), "");
    EXPECT_EQ(some.summary.stopped, n < total);
    std::uint64_t in_first = 0;
    for (const Hunk& h : some.sink.hunks) in_first += h.first_length;
    const std::uint64_t listed_to = n < total ? End(some.sink.hunks.back()) : first.size();
    EXPECT_EQ(some.summary.matched_bytes, listed_to - in_first);
    EXPECT_EQ(some.summary.hunks[0] + some.summary.hunks[1] + some.summary.hunks[2], n);
  }
}

// Once the limit is reached the aligner stops: it never reads the files
// past that point (here reads from 12 MiB on fail).
TEST(HunkMerge, MaxStopsTheAligner) {
  const std::string first = RandomBytes(24 << 20, 6);
  const std::string second = Plant(first, {{1000, 0, 1}, {5000, 1, 0}, {16 << 20, 1, 1}});
  dumpdiff_test::ChangingFile a("a", first, first.size(), 12 << 20), b("b", second, second.size(), 12 << 20);
  AlignOptions options;
  options.max_hunks = 1;
  Recorder sink;
  const dumpdiff::Outcome<AlignSummary> outcome = dumpdiff::AlignMerged(a, b, options, 10, sink);
  ASSERT_TRUE(outcome.ok()) << outcome.fault().detail;
  EXPECT_EQ(sink.hunks, (std::vector<Hunk>{{1000, 0, 1000, 1}}));
  EXPECT_TRUE(outcome.value().stopped);
}

// A joined hunk's lines are those of its first part: the lines that hold
// its start in both files.
TEST(HunkMerge, LinesOfAJoinedHunkAreItsFirstParts) {
  const std::string first = RandomBytes(400000, 4);
  const std::string second = Plant(first, kEdits);
  AlignOptions options;
  options.want_context = true;
  const Listing parts = List(first, second, -1, options);
  const Listing joined = List(first, second, 1000, options);
  std::size_t p = 0;
  for (std::size_t k = 0; k < joined.sink.hunks.size(); ++k) {
    while (p < parts.sink.hunks.size() && parts.sink.hunks[p].first_offset != joined.sink.hunks[k].first_offset) ++p;
    ASSERT_LT(p, parts.sink.hunks.size());
    EXPECT_EQ(joined.sink.lines[2 * k], parts.sink.lines[2 * p]) << k;
    EXPECT_EQ(joined.sink.lines[2 * k + 1], parts.sink.lines[2 * p + 1]) << k;
  }
}

// Threads, read sizes and streams do not change what is joined.
TEST(HunkMerge, SameForEveryThreadCountAndForStreams) {
  const std::string first = RandomBytes(3 << 20, 5);
  std::vector<Edit> edits;
  for (std::uint64_t at = 5000; at + 200 < first.size(); at += 3000 + at % 977) {
    edits.push_back({at, at % 3, at % 5});
    edits.push_back({at + 60, 1, 1});
  }
  const std::string second = Plant(first, edits);
  const Listing reference = List(first, second, 64);
  EXPECT_EQ(CheckHunks(first, second, reference.sink.hunks), "");
  EXPECT_LT(reference.sink.hunks.size(), edits.size());
  for (unsigned threads : {2u, 7u}) {
    AlignOptions options;
    options.threads = threads;
    options.read_size = 4096 * threads;
    EXPECT_EQ(List(first, second, 64, options).sink.hunks, reference.sink.hunks) << threads;
  }
  EXPECT_EQ(List(first, second, 64, AlignOptions(), true).sink.hunks, reference.sink.hunks);
}

}  // namespace
}  // namespace dumpdiff_test
