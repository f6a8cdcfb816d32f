// The shift-following comparison on pairs with planted edits and on the
// inputs that are hard for it; every result goes through the checker.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "shifts/align.h"
#include "hunk_checker.h"
#include "random_bytes.h"
#include "dense_pairs.h"
#include "test_sources.h"

namespace dumpdiff_test {
namespace {

using dumpdiff::Align;
using dumpdiff::AlignOptions;
using dumpdiff::AlignSummary;
using dumpdiff::Hunk;

struct Result {
  std::vector<Hunk> hunks;
  AlignSummary summary;
};

Result AlignStrings(const std::string& first, const std::string& second,
                    AlignOptions options = AlignOptions(), bool streams = false) {
  const std::unique_ptr<dumpdiff::ByteSource> a = Source("a", first, streams), b = Source("b", second, streams);
  HunkList list;
  dumpdiff::Outcome<AlignSummary> outcome = Align(*a, *b, options, list);
  EXPECT_TRUE(outcome.ok()) << (outcome.ok() ? "" : outcome.fault().detail);
  Result result{list.hunks, outcome.ok() ? outcome.value() : AlignSummary()};
  return result;
}

// Aligns, runs the checker and returns the hunks.
std::vector<Hunk> Checked(const std::string& first, const std::string& second,
                          AlignOptions options = AlignOptions()) {
  Result result = AlignStrings(first, second, options);
  EXPECT_EQ(CheckHunks(first, second, result.hunks), "") << DescribeHunks(result.hunks);
  EXPECT_EQ(result.summary.differ, !result.hunks.empty());
  std::uint64_t in_hunks = 0;
  for (const Hunk& h : result.hunks) in_hunks += h.first_length;
  EXPECT_EQ(result.summary.matched_bytes, first.size() - in_hunks);
  return result.hunks;
}

// An edit in FILE1's terms: `removed` bytes at `offset` replaced by
// `inserted` new ones.
struct Edit {
  std::uint64_t offset;
  std::uint64_t removed;
  std::uint64_t inserted;
};

// FILE2 from FILE1 and edits in order, and the hunks that plant them.
std::string Plant(const std::string& first, const std::vector<Edit>& edits, std::uint64_t seed,
                  std::vector<Hunk>& planted) {
  std::string second;
  std::uint64_t from = 0;
  for (const Edit& e : edits) {
    second.append(first, from, e.offset - from);
    planted.push_back(Hunk{e.offset, e.removed, second.size(), e.inserted});
    second += RandomBytes(e.inserted, seed++);
    from = e.offset + e.removed;
  }
  second.append(first, from, std::string::npos);
  return second;
}

constexpr std::uint64_t KiB = 1024, MiB = 1024 * 1024;

struct PlantedCase {
  const char* name;
  std::uint64_t size;
  std::vector<Edit> edits;
  // Thousands of edits: some new bytes repeat the old ones they replace,
  // which makes the list cheaper than planted.
  bool dense = false;
};

// A 4-byte word replaced every 16 to 256 bytes, as a pointer into code that
// moved; with `indel_every`, 1 to 64 bytes inserted or deleted after every
// so many words.
std::vector<Edit> DenseEdits(std::uint64_t size, unsigned indel_every, std::uint64_t seed) {
  std::mt19937_64 random(seed);
  std::vector<Edit> edits;
  std::uint64_t at = 0;
  for (unsigned n = 1;; ++n) {
    at += 16 + random() % 241;
    if (at + 4 + 64 > size) break;
    edits.push_back({at, 4, 4});
    at += 4;
    if (indel_every != 0 && n % indel_every == 0) {
      const std::uint64_t length = 1 + random() % 64;
      at += 16 + random() % 64;
      edits.push_back(random() % 2 == 0 ? Edit{at, 0, length} : Edit{at, length, 0});
      at += edits.back().removed;
    }
  }
  return edits;
}

// Random bytes around the edits: the planted hunks are the only shortest
// alignment unless new bytes happen to repeat their neighbours; then an
// equally short one that shifts a hunk's edge is accepted.
TEST(Align, FindsPlantedEdits) {
  const PlantedCase cases[] = {
      {"one byte inserted", 64 * KiB, {{1000, 0, 1}}},
      {"one byte deleted", 64 * KiB, {{1000, 1, 0}}},
      {"one byte changed", 64 * KiB, {{1000, 1, 1}}},
      {"a few bytes changed", 64 * KiB, {{1000, 7, 7}}},
      {"replaced by a longer block", 64 * KiB, {{5000, 100, 300}}},
      {"replaced by a shorter block", 64 * KiB, {{5000, 300, 100}}},
      {"4 KiB inserted", 256 * KiB, {{70000, 0, 4 * KiB}}},
      {"64 KiB deleted", 512 * KiB, {{70000, 64 * KiB, 0}}},
      {"1 MiB inserted", 3 * MiB, {{MiB + 3, 0, MiB}}},
      {"1 MiB deleted", 3 * MiB, {{MiB + 3, MiB, 0}}},
      {"edits far apart", 4 * MiB,
       {{100, 0, 16}, {500 * KiB, 20, 0}, {MiB, 1, 1}, {2 * MiB, 0, 200 * KiB}, {3 * MiB, 100 * KiB, 3}}},
      {"edits near each other", 64 * KiB,
       {{1000, 0, 10}, {1050, 10, 0}, {1100, 3, 3}, {1150, 0, 40}, {1200, 40, 0}}},
      {"edits closer than the minimum agreement", 64 * KiB,
       {{1000, 0, 2}, {1005, 3, 0}, {1012, 1, 1}, {1020, 0, 5}}},
      {"many small edits", 256 * KiB,
       {{1000, 0, 1}, {3000, 1, 0}, {5000, 2, 2}, {7000, 0, 3}, {9000, 3, 0}, {11000, 1, 4},
        {13000, 4, 1}, {15000, 0, 1}, {17000, 1, 0}, {19000, 1, 1}}},
      {"a word every 16 to 256 bytes", 3 * MiB, DenseEdits(3 * MiB, 0, 1), true},
      {"a word every 16 to 256 bytes, bytes inserted and deleted among them", 3 * MiB,
       DenseEdits(3 * MiB, 25, 2), true},
  };
  for (const PlantedCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string first = RandomBytes(c.size, c.size);
    std::vector<Hunk> planted;
    const std::string second = Plant(first, c.edits, 77, planted);
    const std::vector<Hunk> found = Checked(first, second);
    if (c.dense) {
      EXPECT_LE(EditCost(found), EditCost(planted));
    } else if (found != planted) {
      EXPECT_EQ(EditCost(found), EditCost(planted))
          << "found " << DescribeHunks(found) << "\nplanted " << DescribeHunks(planted);
      EXPECT_EQ(found.size(), planted.size());
    }
  }
}

TEST(Align, EmptyAndEqualFiles) {
  const std::string some = RandomBytes(5000, 1);
  EXPECT_TRUE(Checked("", "").empty());
  EXPECT_TRUE(Checked(some, some).empty());
  EXPECT_EQ(Checked("", some), (std::vector<Hunk>{{0, 0, 0, 5000}}));
  EXPECT_EQ(Checked(some, ""), (std::vector<Hunk>{{0, 5000, 0, 0}}));
  const Result same = AlignStrings(some, some);
  EXPECT_FALSE(same.summary.differ);
  EXPECT_EQ(same.summary.matched_bytes, 5000u);
  EXPECT_EQ(same.summary.first_size, 5000u);
}

TEST(Align, EditsAtTheFirstAndLastByte) {
  const std::string base = RandomBytes(100 * KiB, 2);
  const std::uint64_t n = base.size();
  std::string changed_first = base, changed_last = base;
  changed_first[0] ^= 1;
  changed_last[n - 1] ^= 1;
  struct {
    const char* name;
    std::string second;
    std::vector<Hunk> expected;
  } cases[] = {
      {"first byte changed", changed_first, {{0, 1, 0, 1}}},
      {"last byte changed", changed_last, {{n - 1, 1, n - 1, 1}}},
      {"a byte inserted at the start", "\x01" + base, {{0, 0, 0, 1}}},
      {"the first byte deleted", base.substr(1), {{0, 1, 0, 0}}},
      {"a byte appended", base + "x", {{n, 0, n, 1}}},
      {"the last byte deleted", base.substr(0, n - 1), {{n - 1, 1, n - 1, 0}}},
      {"the last two bytes changed", base.substr(0, n - 2) + "zz", {{n - 2, 2, n - 2, 2}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<Hunk> found = Checked(base, c.second);
    // A chance repeat of a neighbouring byte moves an edge: same cost then.
    if (found != c.expected) {
      EXPECT_EQ(EditCost(found), EditCost(c.expected)) << DescribeHunks(found);
    }
  }
}

TEST(Align, FileAgainstItselfWithItsStartCut) {
  const std::string base = RandomBytes(20 * MiB, 3);
  for (std::uint64_t k : {std::uint64_t{1}, 4 * KiB, MiB + 1}) {
    SCOPED_TRACE(k);
    EXPECT_EQ(Checked(base, base.substr(k)), (std::vector<Hunk>{{0, k, 0, 0}}));
    EXPECT_EQ(Checked(base.substr(k), base), (std::vector<Hunk>{{0, 0, 0, k}}));
  }
  // The longest block the default window promises to find.
  EXPECT_EQ(Checked(base, base.substr(16 * MiB)), (std::vector<Hunk>{{0, 16 * MiB, 0, 0}}));
}

TEST(Align, ZerosAroundAnInsertion) {
  const std::string zeros(MiB, '\0');
  const std::string first = RandomBytes(64 * KiB, 4) + zeros + RandomBytes(64 * KiB, 5);
  // Random bytes into the zeros: one place only.
  std::string second = first;
  std::string inserted = RandomBytes(1000, 6);
  inserted.front() = inserted.back() = '\x7f';
  second.insert(64 * KiB + MiB / 2, inserted);
  EXPECT_EQ(Checked(first, second), (std::vector<Hunk>{{64 * KiB + MiB / 2, 0, 64 * KiB + MiB / 2, 1000}}));
  // More zeros: anywhere in the run is as short; one hunk of them.
  second = first;
  second.insert(64 * KiB + 100, std::string(4096, '\0'));
  std::vector<Hunk> found = Checked(first, second);
  ASSERT_EQ(found.size(), 1u) << DescribeHunks(found);
  EXPECT_EQ(found[0].first_length, 0u);
  EXPECT_EQ(found[0].second_length, 4096u);
  // Zeros deleted from the start of the run and random bytes after it.
  second = first.substr(0, 64 * KiB) + first.substr(64 * KiB + 3000);
  found = Checked(first, second);
  ASSERT_EQ(found.size(), 1u) << DescribeHunks(found);
  EXPECT_EQ(EditCost(found), 3000u);
}

// Bytes written over part of a long run of one value (or of a short
// pattern): the files agree again at the same shift right after the write,
// so the write is one changed hunk there. Inserting the written bytes and
// deleting as many at the end of the run costs as much here, and twice as
// much in all; a write longer than the stretch that is fingerprinted at
// every position must be found as well.
TEST(Align, AWriteIntoALongRunIsClosedWhereTheFilesAgreeAgain) {
  const struct {
    const char* name;
    std::string unit;
  } fills[] = {{"zeros", std::string(1, '\0')}, {"0xff", std::string(1, '\xff')}, {"a pattern", "ab"},
               {"a longer pattern", std::string("\x01\x02\x03\x04", 4)}};
  for (const auto& fill : fills) {
    std::string run;
    while (run.size() < 768 * KiB) run += fill.unit;
    const std::string first = RandomBytes(64 * KiB, 40) + run + RandomBytes(64 * KiB, 41);
    for (std::uint64_t length : {std::uint64_t{5}, std::uint64_t{1000}, 8 * KiB, std::uint64_t{10000}, 100 * KiB}) {
      SCOPED_TRACE(std::string(fill.name) + ", " + std::to_string(length) + " bytes written");
      const std::uint64_t at = 64 * KiB + 4096;
      std::string second = first;
      std::string written = RandomBytes(length, length);
      // Its first and last bytes differ from the run's: the hunk's edges are
      // not in doubt.
      for (std::uint64_t k : {std::uint64_t{0}, length - 1}) {
        if (written[k] == first[at + k]) written[k] = static_cast<char>(~first[at + k]);
      }
      second.replace(at, length, written);
      for (unsigned threads : {1u, 4u}) {
        AlignOptions options;
        options.threads = threads;
        const std::vector<Hunk> found = Checked(first, second, options);
        if (length > 128) {
          EXPECT_EQ(found, (std::vector<Hunk>{{at, length, at, length}})) << DescribeHunks(found);
        } else {
          // Short: split into the parts of a shortest script, all within it.
          EXPECT_LE(EditCost(found), length) << DescribeHunks(found);
          for (const Hunk& h : found) {
            EXPECT_TRUE(h.first_offset >= at && h.first_offset + h.first_length <= at + length &&
                        h.second_offset >= at && h.second_offset + h.second_length <= at + length)
                << DescribeHunks(found);
          }
        }
      }
    }
  }
}

// The runs longer than the window that the tests of the tie fill with: one
// byte over and over, or a short pattern.
struct Fill {
  const char* name;
  std::string unit;
};
const Fill kRunFills[] = {{"zeros", std::string(1, '\0')},
                          {"0xff", std::string(1, '\xff')},
                          {"a 4-byte pattern", std::string("\x01\x02\x03\x04", 4)}};

// A write into a run that goes on for longer than the window after it: the
// files agree again at the same shift right after the write, and an
// insertion of its length agrees as far as the window lets either be
// measured; only the run's end, out of reach, would show the insertion to
// need a deletion as long. Of the two, the place that keeps the shift wins:
// one changed hunk. The same on every thread count and for streams.
TEST(Align, AWriteIntoARunLongerThanTheWindowKeepsTheShift) {
  const std::size_t window = dumpdiff::kSmallestWindow;
  for (const Fill& fill : kRunFills) {
    std::string run;
    while (run.size() < 16 * window) run += fill.unit;
    const std::string first = RandomBytes(64 * KiB, 60) + run + RandomBytes(64 * KiB, 61);
    for (std::uint64_t length : {std::uint64_t{1}, std::uint64_t{5}, std::uint64_t{100}, std::uint64_t{4096}}) {
      const std::uint64_t at = 64 * KiB + 8 * window;
      std::string written = RandomBytes(length, 62 + length);
      // No written byte occurs in the run: the write is one changed hunk in
      // every shortest script.
      for (char& c : written) {
        if (fill.unit.find(c) != std::string::npos) c = '\x55';
      }
      std::string second = first;
      second.replace(at, length, written);
      for (unsigned threads : {0u, 1u, 4u}) {
        SCOPED_TRACE(std::string(fill.name) + ", " + std::to_string(length) + " bytes written, " +
                     (threads == 0 ? "streams" : std::to_string(threads) + " threads"));
        AlignOptions options;
        options.window = window;
        options.threads = std::max(threads, 1u);
        const Result result = AlignStrings(first, second, options, threads == 0);
        EXPECT_EQ(CheckHunks(first, second, result.hunks), "");
        EXPECT_EQ(result.hunks, (std::vector<Hunk>{{at, length, at, length}})) << DescribeHunks(result.hunks);
      }
    }
  }
}

// Bytes inserted into such a run, or deleted from it: where the place is
// chosen the insertion (or deletion) agrees as far as a write of its length
// does, and the shift is kept; where the run ends, the files agree again
// only after a hunk that moves the shift by the inserted length, and the
// files agree at that shift from the start of the first hunk: the two are
// one hunk of the inserted (deleted) bytes. Files are read again for the
// check; of a stream, the held hunk's bytes are kept and the rest are the
// other file's: the same list.
TEST(Align, AnInsertionIntoARunLongerThanTheWindowIsOneHunk) {
  const std::size_t window = dumpdiff::kSmallestWindow;
  for (const Fill& fill : kRunFills) {
    for (std::uint64_t run_length : {std::uint64_t{8 * window}, std::uint64_t{window / 2}}) {
      // The run ends before random bytes, or with the files: then the second
      // hunk is the longer file's tail (a stream's, kept before it is read
      // to its end).
      for (bool to_the_end : {false, true}) {
        std::string run;
        while (run.size() < run_length) run += fill.unit;
        const std::string first = RandomBytes(64 * KiB, 70) + run + (to_the_end ? "" : RandomBytes(64 * KiB, 71));
        const std::uint64_t at = 64 * KiB + 4 * (run.size() / 8);
        for (std::uint64_t length : {std::uint64_t{100}, std::uint64_t{1000}, std::uint64_t{4096}}) {
          std::string added = RandomBytes(length, 72 + length);
          for (char& c : added) {
            if (fill.unit.find(c) != std::string::npos) c = '\x55';
          }
          std::string inserted = first;
          inserted.insert(at, added);
          // The pattern's bytes cut whole, so that the run goes on in step.
          const std::uint64_t cut = length / 4 * 4;
          const std::string deleted = first.substr(0, at) + first.substr(at + cut);
          // Which of the two are streams: neither (on 1 and 4 threads), one,
          // the other, both.
          const struct {
            int streams;
            unsigned threads;
          } readers[] = {{0, 1}, {0, 4}, {1, 1}, {2, 1}, {3, 1}};
          for (const auto& reader : readers) {
            SCOPED_TRACE(std::string(fill.name) + ", run of " + std::to_string(run.size()) +
                         (to_the_end ? " to the end, " : ", ") + std::to_string(length) + " bytes, streams " +
                         std::to_string(reader.streams) + ", " + std::to_string(reader.threads) + " threads");
            AlignOptions options;
            options.window = window;
            options.threads = reader.threads;
            for (const std::string* second : {static_cast<const std::string*>(&inserted), &deleted}) {
              const std::unique_ptr<dumpdiff::ByteSource> a = Source("a", first, reader.streams & 1);
              const std::unique_ptr<dumpdiff::ByteSource> b = Source("b", *second, reader.streams & 2);
              HunkList list;
              ASSERT_TRUE(Align(*a, *b, options, list).ok());
              EXPECT_EQ(CheckHunks(first, *second, list.hunks), "");
              const std::uint64_t cost = second == &inserted ? length : cut;
              if (reader.streams != 3 || run.size() < window) {
                ASSERT_EQ(list.hunks.size(), 1u) << DescribeHunks(list.hunks);
                EXPECT_EQ(EditCost(list.hunks), cost) << DescribeHunks(list.hunks);
                if (second == &inserted) {
                  EXPECT_EQ(list.hunks[0], (Hunk{at, 0, at, length}));
                }
              } else {
                // Both streams, whose windows no longer hold the run's start:
                // a change and, where the run ends, an insertion (a deletion)
                // as long.
                EXPECT_LE(EditCost(list.hunks), 2 * cost) << DescribeHunks(list.hunks);
              }
            }
          }
        }
      }
    }
  }
}

// Where the files end in a run longer than the window, the place where they
// agree again does not depend on how far the threads or the stream had read.
// (Of one cost, a write and an insertion of its length are told apart by
// how far each agrees, up to a quarter of the window.)
TEST(Align, TheListAfterALongRunIsTheSameForEveryThreadCountAndAStream) {
  const std::string first = RandomBytes(256 * KiB, 42) + std::string(4 * MiB, '\0');
  for (std::uint64_t length : {std::uint64_t{3000}, 100 * KiB}) {
    SCOPED_TRACE(length);
    std::string second = first;
    const std::uint64_t at = 256 * KiB + 4096;
    std::string written = RandomBytes(length, 43);
    written.front() = written.back() = '\x01';
    second.replace(at, length, written);
    for (std::size_t window : {dumpdiff::kSmallestWindow, dumpdiff::kDefaultWindow}) {
      std::vector<std::vector<Hunk>> lists;
      for (unsigned threads : {0u, 1u, 2u, 3u, 4u, 9u}) {
        AlignOptions options;
        options.window = window;
        options.threads = std::max(threads, 1u);
        const Result result = AlignStrings(first, second, options, threads == 0);
        EXPECT_EQ(CheckHunks(first, second, result.hunks), "");
        lists.push_back(result.hunks);
      }
      for (const std::vector<Hunk>& list : lists) EXPECT_EQ(list, lists[0]) << "window " << window;
      if (window == dumpdiff::kDefaultWindow) {
        EXPECT_EQ(lists[0], (std::vector<Hunk>{{at, length, at, length}})) << DescribeHunks(lists[0]);
      } else {
        // At the smallest window a write and an insertion of its length
        // agree as far as it lets them be measured: the shift is kept.
        EXPECT_EQ(lists[0], (std::vector<Hunk>{{at, length, at, length}})) << DescribeHunks(lists[0]);
      }
    }
  }
}

// Dense edits, as between two builds of one program: a word changed every
// 16 to 256 bytes, with and without bytes inserted and deleted among them,
// in random bytes and in repetitive ones. Every list is checked, costs no
// more than the edits planted, and is the same for every thread count and
// for streams; without insertions every hunk is a change in place within
// one changed word.
TEST(Align, DenseChangesLikeTwoBuildsOfAProgram) {
  for (bool repetitive : {false, true}) {
    for (unsigned indel_every : {0u, 40u}) {
      SCOPED_TRACE(std::string(repetitive ? "repetitive" : "random") + ", indels every " +
                   std::to_string(indel_every));
      const DensePair pair = MakeDensePair(50 + indel_every + repetitive, 2 * MiB, repetitive, indel_every);
      const std::vector<Hunk> found = Checked(pair.first, pair.second);
      EXPECT_LE(EditCost(found), pair.planted_cost);
      if (indel_every == 0) {
        for (const Hunk& h : found) {
          ASSERT_EQ(h.first_length, h.second_length) << DescribeHunks({h});
          ASSERT_LE(h.first_length, 4u) << DescribeHunks({h});
        }
      }
      for (unsigned threads : {0u, 4u}) {
        AlignOptions options;
        options.threads = std::max(threads, 1u);
        EXPECT_EQ(AlignStrings(pair.first, pair.second, options, threads == 0).hunks, found)
            << (threads == 0 ? "streams" : "4 threads");
      }
    }
  }
}

// Long dense stretches at one shift, with a shift change now and then:
// the threads judge the stretches ahead of the driver, and the list, the
// summary and where a run that stops stops are those of one thread (which
// judges nothing ahead) and of a stream.
TEST(Align, DenseStretchesJudgedAheadGiveTheListOfOneThread) {
  for (bool repetitive : {false, true}) {
    SCOPED_TRACE(repetitive ? "repetitive" : "random");
    const DensePair pair = MakeDensePair(61 + repetitive, 3 * MiB, repetitive, 400);
    AlignOptions one;
    one.threads = 1;
    const Result alone = AlignStrings(pair.first, pair.second, one);
    EXPECT_EQ(CheckHunks(pair.first, pair.second, alone.hunks), "");
    ASSERT_GT(alone.hunks.size(), 10000u);
    for (unsigned threads : {2u, 3u, 8u}) {
      AlignOptions options;
      options.threads = threads;
      const Result result = AlignStrings(pair.first, pair.second, options);
      EXPECT_EQ(result.hunks, alone.hunks) << threads << " threads";
      EXPECT_EQ(result.summary.matched_bytes, alone.summary.matched_bytes) << threads << " threads";
    }
    EXPECT_EQ(AlignStrings(pair.first, pair.second, one, true).hunks, alone.hunks) << "streams";
    for (std::uint64_t most : {1u, 777u, 9000u}) {
      one.max_hunks = most;
      AlignOptions options = one;
      options.threads = 4;
      const Result first = AlignStrings(pair.first, pair.second, one), second = AlignStrings(pair.first, pair.second, options);
      EXPECT_EQ(second.hunks, first.hunks) << "--max " << most;
      EXPECT_EQ(second.summary.matched_bytes, first.summary.matched_bytes) << "--max " << most;
      EXPECT_TRUE(second.summary.stopped);
    }
  }
}

// Records that differ only in their numbers: the same bytes at every 4 KiB
// but the first eight, so that a record inserted looks like a small change
// in every record after it unless the search looks past it.
TEST(Align, RepeatedRecordsWithOneInsertedAndOneDeleted) {
  const std::string payload = RandomBytes(4088, 7);
  const auto record = [&](std::uint64_t number) {
    std::string r(8, '\0');
    for (int k = 0; k < 8; ++k) r[k] = static_cast<char>(number >> (8 * k));
    return r + payload;
  };
  std::string first, second;
  for (std::uint64_t n = 0; n < 200; ++n) {
    first += record(n);
    if (n == 50) second += record(1000);  // one more
    if (n != 150) second += record(n);    // one fewer
  }
  const std::vector<Hunk> found = Checked(first, second);
  EXPECT_EQ(found, (std::vector<Hunk>{{50 * 4096, 0, 50 * 4096, 4096}, {150 * 4096, 4096, 151 * 4096, 0}}))
      << DescribeHunks(found);

  // All records the same: one more at the end is as short as one anywhere.
  std::string same, one_more;
  for (int n = 0; n < 100; ++n) same += record(1);
  one_more = same + record(1);
  EXPECT_EQ(EditCost(Checked(same, one_more)), 4096u);
  EXPECT_EQ(EditCost(Checked(one_more, same)), 4096u);
}

TEST(Align, TextWithALineInserted) {
  static const char* const words[] = {"the", "file", "of", "a", "record", "is", "and", "to", "in", "    "};
  std::mt19937 random(8);
  std::vector<std::string> lines;
  for (int n = 0; n < 3000; ++n) {
    std::string line;
    const int count = 1 + static_cast<int>(random() % 12);
    for (int w = 0; w < count; ++w) line += std::string(words[random() % 10]) + " ";
    lines.push_back(line + "\n");
  }
  std::string first, second;
  const std::string extra = "an inserted line, new here\n";
  for (int n = 0; n < 3000; ++n) {
    first += lines[n];
    second += lines[n];
    if (n == 1234) second += extra;
  }
  const std::vector<Hunk> found = Checked(first, second);
  ASSERT_EQ(found.size(), 1u) << DescribeHunks(found);
  EXPECT_EQ(found[0].first_length, 0u);
  EXPECT_EQ(found[0].second_length, extra.size());
}

// The window and the read size made small, so that edits fall on their
// edges.
TEST(Align, InsertionsAtReadAndWindowEdges) {
  AlignOptions small;
  small.window = dumpdiff::kSmallestWindow;
  small.read_size = 4096;
  const std::string base = RandomBytes(MiB, 9);
  for (std::uint64_t at : {4096 - 1, 4096, 4096 + 1, 64 * 1024, 64 * 1024 - 1, 3 * 64 * 1024 + 1}) {
    for (std::uint64_t length : {std::uint64_t{1}, std::uint64_t{32}, 4 * KiB, 40 * KiB}) {
      SCOPED_TRACE(std::to_string(at) + " " + std::to_string(length));
      std::string second = base;
      second.insert(at, RandomBytes(length, at + length));
      const std::vector<Hunk> found = Checked(base, second, small);
      if (found != std::vector<Hunk>({{at, 0, at, length}})) {
        EXPECT_EQ(EditCost(found), length) << DescribeHunks(found);
      }
      EXPECT_EQ(EditCost(Checked(second, base, small)), length);
    }
  }
}

// A block longer than the window cannot be found: the files are one changed
// hunk from there until they agree again within the window, which here is
// only in their common tail.
TEST(Align, BlockLongerThanTheWindow) {
  AlignOptions small;
  small.window = dumpdiff::kSmallestWindow;
  const std::string base = RandomBytes(MiB, 10);
  std::string second = base;
  second.insert(100000, RandomBytes(200 * KiB, 11));
  const std::vector<Hunk> found = Checked(base, second, small);
  ASSERT_EQ(found.size(), 1u) << DescribeHunks(found);
  EXPECT_EQ(found[0].first_offset, 100000u);
  EXPECT_GT(found[0].first_length, 0u);
  EXPECT_EQ(found[0].second_length - found[0].first_length, 200 * KiB);
  // At the default window the same block is found.
  EXPECT_EQ(Checked(base, second), (std::vector<Hunk>{{100000, 0, 100000, 200 * KiB}}));
}

// Moved: deleted where it was and inserted where it went.
TEST(Align, MovedBlock) {
  const std::string x = RandomBytes(100 * KiB, 12), y = RandomBytes(10 * KiB, 13),
                    z = RandomBytes(100 * KiB, 14);
  const std::vector<Hunk> found = Checked(x + y + z, x + z + y);
  EXPECT_EQ(found, (std::vector<Hunk>{{x.size(), y.size(), x.size(), 0},
                                      {x.size() + y.size() + z.size(), 0, x.size() + z.size(), y.size()}}))
      << DescribeHunks(found);
}

TEST(Align, UnrelatedFilesAreOneHunk) {
  const std::string first = RandomBytes(3 * MiB, 15), second = RandomBytes(2 * MiB, 16);
  AlignOptions small;
  small.window = dumpdiff::kSmallestWindow;
  for (const AlignOptions& options : {AlignOptions(), small}) {
    EXPECT_EQ(Checked(first, second, options), (std::vector<Hunk>{{0, 3 * MiB, 0, 2 * MiB}}));
  }
}

TEST(Align, StreamsGiveTheSameHunks) {
  const std::string base = RandomBytes(2 * MiB, 17);
  std::vector<Hunk> planted;
  const std::string second = Plant(base, {{10, 0, 5}, {300 * KiB, 7 * KiB, 0}, {MiB, 1, 1}}, 5, planted);
  const Result positional = AlignStrings(base, second);
  const Result streamed = AlignStrings(base, second, AlignOptions(), true);
  EXPECT_EQ(streamed.hunks, positional.hunks);
  EXPECT_EQ(CheckHunks(base, second, streamed.hunks), "");
  EXPECT_EQ(streamed.summary.first_size, base.size());
  EXPECT_EQ(streamed.summary.second_size, second.size());
}

// Of a file only the front of each window is kept in memory; the bytes far
// behind it (the start of a long hunk, an agreement found megabytes back)
// are read again. A stream keeps its whole window in memory: both give the
// same hunks and the same lines of each hunk.
TEST(Align, BytesFarBehindTheFrontAreReadAgain) {
  struct Lines final : dumpdiff::HunkSink {
    void OnHunk(const Hunk& hunk, const dumpdiff::HunkContext* first,
                const dumpdiff::HunkContext* second) override {
      hunks.push_back(hunk);
      for (const dumpdiff::HunkContext* context : {first, second}) {
        shown.push_back(context == nullptr ? std::string("none")
                                           : std::to_string(context->line_offset) + ":" +
                                                 std::string(reinterpret_cast<const char*>(context->bytes),
                                                             context->count));
      }
    }
    std::vector<Hunk> hunks;
    std::vector<std::string> shown;
  };
  const std::string base = RandomBytes(24 * MiB, 23);
  std::vector<Hunk> planted;
  const std::string second =
      Plant(base, {{MiB + 5, 0, 5 * MiB}, {8 * MiB + 1, 6 * MiB, 0}, {17 * MiB, 3 * MiB, 3 * MiB + 7}}, 30,
            planted);
  std::vector<std::string> streamed_lines;
  for (unsigned threads : {0u, 1u, 4u}) {
    SCOPED_TRACE(threads == 0 ? std::string("streams") : std::to_string(threads) + " threads");
    const std::unique_ptr<dumpdiff::ByteSource> a = Source("a", base, threads == 0),
                                                b = Source("b", second, threads == 0);
    AlignOptions options;
    options.threads = std::max(threads, 1u);
    options.want_context = true;
    Lines lines;
    ASSERT_TRUE(Align(*a, *b, options, lines).ok());
    EXPECT_EQ(lines.hunks, planted);
    if (threads == 0) {
      streamed_lines = lines.shown;
      for (const std::string& shown : streamed_lines) EXPECT_NE(shown, "none");
    } else {
      EXPECT_EQ(lines.shown, streamed_lines);
    }
  }
}

// A file that fails when its bytes are read a second time.
class FailsWhenReadAgain final : public dumpdiff::ByteSource {
 public:
  explicit FailsWhenReadAgain(std::string bytes) : bytes_(dumpdiff::MemoryByteSource("a", std::move(bytes))) {}
  const std::string& name() const override { return bytes_->name(); }
  std::optional<std::uint64_t> known_size() const override { return bytes_->known_size(); }
  bool positional() const override { return true; }
  dumpdiff::Outcome<std::size_t> read_at(std::uint64_t offset, unsigned char* buffer,
                                         std::size_t length) override {
    if (offset < furthest_) return dumpdiff::Fault{dumpdiff::FaultKind::read_error, name(), "read again"};
    furthest_ = std::max(furthest_, offset + length);
    return bytes_->read_at(offset, buffer, length);
  }
  dumpdiff::Outcome<std::optional<std::uint64_t>> current_size() override { return bytes_->current_size(); }

 private:
  std::unique_ptr<dumpdiff::ByteSource> bytes_;
  std::uint64_t furthest_ = 0;
};

TEST(Align, AFailedReadAgainIsAFault) {
  const std::string base = RandomBytes(12 * MiB, 24);
  // The 8 MiB inserted at FILE2's start are found with FILE1 read 8 MiB on:
  // FILE1's start is read again to measure the agreement.
  FailsWhenReadAgain first(base.substr(8 * MiB));
  auto second = dumpdiff::MemoryByteSource("b", base);
  HunkList list;
  AlignOptions options;  // one thread: no read goes back but a read again
  const dumpdiff::Outcome<AlignSummary> outcome = Align(first, *second, options, list);
  ASSERT_FALSE(outcome.ok());
  EXPECT_EQ(outcome.fault().kind, dumpdiff::FaultKind::read_error);
  EXPECT_EQ(outcome.fault().detail, "read again");
}

// Files read at any offset are read and compared by several threads at once
// while they agree: the same hunks for every thread count and read size.
TEST(Align, ThreadsAndReadSizesGiveTheSameHunks) {
  const std::string base = RandomBytes(3 * MiB, 21);
  std::vector<Hunk> planted;
  const std::string second = Plant(
      base, {{0, 1, 1}, {4095, 0, 3}, {MiB, 5000, 0}, {2 * MiB - 1, 1, 2}, {3 * MiB - 10, 10, 0}}, 8,
      planted);
  const std::vector<Hunk> one_thread = Checked(base, second);
  for (unsigned threads : {2u, 9u}) {
    for (std::size_t read_size : {std::size_t{4093}, std::size_t{MiB}}) {
      SCOPED_TRACE(std::to_string(threads) + " threads, reads of " + std::to_string(read_size));
      AlignOptions options;
      options.threads = threads;
      options.read_size = read_size;
      EXPECT_EQ(Checked(base, second, options), one_thread);
      EXPECT_TRUE(Checked(base, base, options).empty());
    }
  }
}

// A stretch that the threads read ends at its first difference, though a
// thread may have read past it and met other differences or none: the same
// hunks for every thread count, whether the differences lie within one
// piece, a piece apart or further than a stretch.
TEST(Align, AStretchEndsAtItsFirstDifferenceWhateverTheThreadsReadPastIt) {
  const std::string base = RandomBytes(3 * MiB, 25);
  for (std::uint64_t spacing : {std::uint64_t{20000}, 32 * KiB + 1, 200 * KiB, 1536 * KiB}) {
    std::vector<Edit> edits;
    // Mostly bytes changed at the shift; every fourth an insertion.
    for (std::uint64_t at = spacing; at < base.size(); at += spacing) {
      edits.push_back(Edit{at, 1, edits.size() % 4 == 3 ? 2u : 1u});
    }
    std::vector<Hunk> planted;
    const std::string second = Plant(base, edits, 40, planted);
    const std::vector<Hunk> one_thread = Checked(base, second);
    for (unsigned threads : {2u, 15u}) {
      for (std::size_t read_size : {64 * KiB, MiB}) {
        SCOPED_TRACE("changes " + std::to_string(spacing) + " apart, " + std::to_string(threads) +
                     " threads, reads of " + std::to_string(read_size));
        AlignOptions options;
        options.threads = threads;
        options.read_size = read_size;
        EXPECT_EQ(Checked(base, second, options), one_thread);
      }
    }
  }
}

TEST(Align, StopsAfterMaxOrAtTheFirstDifference) {
  const std::string base = RandomBytes(MiB, 18);
  std::vector<Hunk> planted;
  const std::string second =
      Plant(base, {{100, 0, 1}, {200 * KiB, 1, 0}, {400 * KiB, 2, 2}, {600 * KiB, 0, 9}}, 6, planted);
  AlignOptions options;
  options.max_hunks = 2;
  Result limited = AlignStrings(base, second, options);
  EXPECT_EQ(limited.hunks, std::vector<Hunk>(planted.begin(), planted.begin() + 2));
  EXPECT_EQ(CheckHunks(base, second, limited.hunks, false), "");
  EXPECT_TRUE(limited.summary.stopped);
  options = AlignOptions();
  options.stop_at_first_difference = true;
  Result first_only = AlignStrings(base, second, options);
  EXPECT_TRUE(first_only.hunks.empty());
  EXPECT_TRUE(first_only.summary.differ);
  EXPECT_TRUE(first_only.summary.stopped);
}

TEST(Align, SummaryCountsHunksAndBytes) {
  const std::string base = RandomBytes(MiB, 19);
  std::vector<Hunk> planted;
  const std::string second =
      Plant(base, {{100, 0, 10}, {200 * KiB, 20, 0}, {400 * KiB, 3, 5}, {600 * KiB, 0, 7}}, 7, planted);
  const Result r = AlignStrings(base, second);
  ASSERT_EQ(r.hunks, planted);
  EXPECT_EQ(r.summary.hunks[static_cast<int>(dumpdiff::HunkKind::inserted)], 2u);
  EXPECT_EQ(r.summary.hunks[static_cast<int>(dumpdiff::HunkKind::deleted)], 1u);
  EXPECT_EQ(r.summary.hunks[static_cast<int>(dumpdiff::HunkKind::changed)], 1u);
  EXPECT_EQ(r.summary.inserted_bytes, 17u);
  EXPECT_EQ(r.summary.deleted_bytes, 20u);
  EXPECT_EQ(r.summary.changed_first_bytes, 3u);
  EXPECT_EQ(r.summary.changed_second_bytes, 5u);
  EXPECT_EQ(r.summary.matched_bytes, base.size() - 23);
}

TEST(Align, FileThatShrinksOrFailsIsAFault) {
  const std::string base = RandomBytes(300 * KiB, 20);
  for (unsigned threads : {1u, 4u}) {
    ChangingFile shrunk("a", base.substr(0, 100 * KiB), base.size());
    auto other = dumpdiff::MemoryByteSource("b", base);
    HunkList list;
    AlignOptions options;
    options.threads = threads;
    const dumpdiff::Outcome<AlignSummary> outcome = Align(shrunk, *other, options, list);
    ASSERT_FALSE(outcome.ok());
    EXPECT_EQ(outcome.fault().kind, dumpdiff::FaultKind::changed_length);
    EXPECT_EQ(outcome.fault().name, "a");
  }
  // A read that fails is the source's fault, named.
  ChangingFile failing("a", base, base.size(), 200 * KiB);
  auto other = dumpdiff::MemoryByteSource("b", base);
  HunkList list;
  AlignOptions options;
  options.threads = 4;
  const dumpdiff::Outcome<AlignSummary> outcome = Align(failing, *other, options, list);
  ASSERT_FALSE(outcome.ok());
  EXPECT_EQ(outcome.fault().kind, dumpdiff::FaultKind::read_error);
}

}  // namespace
}  // namespace dumpdiff_test
