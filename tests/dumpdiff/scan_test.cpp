// The comparison core against the byte-by-byte reference.
#include <gtest/gtest.h>

#include <chrono>
#include <random>
#include <thread>
#include <string>
#include <vector>

#include "reference.h"
#include "scan/scan.h"
#include "test_sources.h"

namespace dumpdiff_test {
namespace {

using dumpdiff::MemoryByteSource;
using dumpdiff::ScanOptions;

enum class Kind { files, first_stream, second_stream, both_streams };

// Scans and checks everything against the reference: the runs, the rows,
// the summary's counts and flags.
void ExpectSameAsReference(const std::string& first, const std::string& second,
                           ScanOptions options, Kind kind, const std::string& context) {
  SCOPED_TRACE(context + " chunk=" + std::to_string(options.chunk_size) +
               " threads=" + std::to_string(options.threads) +
               " merge=" + std::to_string(options.merge_gap) +
               " max=" + std::to_string(options.max_runs) + " kind=" + std::to_string(int(kind)) +
               (options.stop_at_first_difference ? " -s" : ""));
  auto a = Source("a", first, kind == Kind::first_stream || kind == Kind::both_streams);
  auto b = Source("b", second, kind == Kind::second_stream || kind == Kind::both_streams);
  CollectingSink sink;
  auto outcome = dumpdiff::Scan(*a, *b, options, sink);
  ASSERT_TRUE(outcome.ok()) << dumpdiff::DescribeFault(outcome.fault());
  const Expected expected = ReferenceCompare(first, second, options.merge_gap, options.max_runs);
  if (options.stop_at_first_difference) {
    // Only whether they differ: no difference of the common part is handed
    // over (a stream's tail is, once the stream has ended), and a scan that
    // finds one stops there.
    for (const dumpdiff::Run& run : sink.runs) EXPECT_NE(run.only_in, 0) << Describe(run);
    EXPECT_TRUE(sink.rows.empty());
    EXPECT_EQ(outcome.value().differ, expected.differ);
    if (!expected.differ) {
      EXPECT_FALSE(outcome.value().stopped);
      EXPECT_EQ(outcome.value().compared_bytes, first.size());
    }
    return;
  }

  ASSERT_EQ(sink.runs.size(), expected.runs.size());
  for (std::size_t i = 0; i < sink.runs.size(); ++i) {
    EXPECT_TRUE(SameRun(sink.runs[i], expected.runs[i]))
        << "run " << i << ": got " << Describe(sink.runs[i]) << ", want " << Describe(expected.runs[i]);
  }
  if (options.want_rows) {
    ASSERT_EQ(sink.rows.size(), expected.rows.size());
    for (std::size_t i = 0; i < sink.rows.size(); ++i) {
      EXPECT_TRUE(SameRow(sink.rows[i], expected.rows[i]))
          << "row " << i << ": got " << Describe(sink.rows[i]) << ", want " << Describe(expected.rows[i]);
    }
  } else {
    EXPECT_TRUE(sink.rows.empty());
  }
  const dumpdiff::ScanSummary& summary = outcome.value();
  EXPECT_EQ(summary.runs, expected.runs.size());
  EXPECT_EQ(summary.differing_bytes, expected.differing_bytes);
  EXPECT_EQ(summary.differ, expected.differ);
  EXPECT_EQ(summary.stopped, expected.stopped);
  if (!expected.stopped) {
    EXPECT_EQ(summary.compared_bytes, std::min(first.size(), second.size()));
    ASSERT_TRUE(summary.first_size && summary.second_size);
    EXPECT_EQ(*summary.first_size, first.size());
    EXPECT_EQ(*summary.second_size, second.size());
  }
  EXPECT_FALSE(sink.progress_went_back);
}

// A pair of files described by where the second one differs.
struct PairCase {
  const char* name;
  std::size_t length;                               // of the first file
  std::vector<std::pair<std::size_t, std::size_t>> changed;  // [from, to) of the second
  long extra;  // the second file's length minus the first's
};

constexpr std::size_t C = 64;  // the chunk size the boundary cases are written for

const PairCase kPairCases[] = {
    {"identical", 10 * C, {}, 0},
    {"both empty", 0, {}, 0},
    {"first empty", 0, {}, 100},
    {"second empty", 100, {}, -100},
    {"first byte", 10 * C, {{0, 1}}, 0},
    {"last byte", 10 * C, {{10 * C - 1, 10 * C}}, 0},
    {"last byte of an odd length", 10 * C + 5, {{10 * C + 4, 10 * C + 5}}, 0},
    {"starts on a chunk edge", 10 * C, {{3 * C, 3 * C + 5}}, 0},
    {"starts one before a chunk edge", 10 * C, {{3 * C - 1, 3 * C + 5}}, 0},
    {"starts one after a chunk edge", 10 * C, {{3 * C + 1, 3 * C + 5}}, 0},
    {"ends on a chunk's last byte", 10 * C, {{3 * C - 5, 3 * C}}, 0},
    {"ends one before a chunk's last byte", 10 * C, {{3 * C - 5, 3 * C - 1}}, 0},
    {"ends on a chunk's first byte", 10 * C, {{3 * C - 5, 3 * C + 1}}, 0},
    {"exactly one chunk", 10 * C, {{3 * C, 4 * C}}, 0},
    {"across three chunks", 10 * C, {{3 * C - 1, 5 * C + 1}}, 0},
    {"single bytes on both sides of an edge", 10 * C, {{3 * C - 1, 3 * C}, {3 * C + 1, 3 * C + 2}}, 0},
    {"every byte", 10 * C + 7, {{0, 10 * C + 7}}, 0},
    {"every other byte", 4 * C + 3, {}, 0},  // filled in below
    {"second longer by one byte", 10 * C, {{5, 6}}, 1},
    {"first longer by one byte", 10 * C, {}, -1},
    {"second longer by a chunk", 10 * C, {}, long(C)},
    {"first longer by a chunk, last common byte differs", 10 * C, {{9 * C - 1, 9 * C}}, -long(C)},
    {"difference in the last common byte before a tail", 10 * C, {{10 * C - 1, 10 * C}}, 3},
};

std::string Pattern(std::size_t length, unsigned seed) {
  std::string bytes(length, '\0');
  std::mt19937 random(seed);
  for (char& byte : bytes) byte = static_cast<char>(random());
  return bytes;
}

void MakePair(const PairCase& pair, std::string& first, std::string& second) {
  first = Pattern(pair.length, 7);
  second = first;
  for (auto [from, to] : pair.changed) {
    for (std::size_t i = from; i < to; ++i) second[i] = static_cast<char>(~second[i]);
  }
  if (std::string(pair.name) == "every other byte") {
    for (std::size_t i = 0; i < second.size(); i += 2) second[i] = static_cast<char>(second[i] ^ 0x5a);
  }
  if (pair.extra > 0) second += Pattern(static_cast<std::size_t>(pair.extra), 9);
  if (pair.extra < 0) second.resize(second.size() - static_cast<std::size_t>(-pair.extra));
}

TEST(ScanCases, EachCaseMatchesTheReferenceForEveryChunkSizeThreadCountAndSource) {
  for (const PairCase& pair : kPairCases) {
    std::string first, second;
    MakePair(pair, first, second);
    for (std::size_t chunk : {C, std::size_t{1}, std::size_t{3}, C - 1, C + 1, std::size_t{4096}}) {
      for (unsigned threads : {1u, 5u}) {
        for (Kind kind : {Kind::files, Kind::first_stream, Kind::second_stream, Kind::both_streams}) {
          ScanOptions options;
          options.chunk_size = chunk;
          options.threads = threads;
          options.want_rows = true;
          ExpectSameAsReference(first, second, options, kind, pair.name);
        }
      }
    }
  }
}

TEST(ScanCases, MergeJoinsRunsAtMostTheGapApartAcrossChunkEdges) {
  // Runs at 10..11, 14, 20 and 63..64 (a chunk edge at 64 when chunk = 64).
  std::string first(200, 'x'), second = first;
  for (std::size_t i : {10, 11, 14, 20, 63, 64}) second[i] = 'y';
  const std::vector<std::pair<std::uint64_t, std::vector<dumpdiff::Run>>> expected = {
      {0, {{10, 11, 2, 0}, {14, 14, 1, 0}, {20, 20, 1, 0}, {63, 64, 2, 0}}},
      {2, {{10, 14, 3, 0}, {20, 20, 1, 0}, {63, 64, 2, 0}}},
      {5, {{10, 20, 4, 0}, {63, 64, 2, 0}}},
      {42, {{10, 64, 6, 0}}},
  };
  for (const auto& [gap, runs] : expected) {
    for (std::size_t chunk : {std::size_t{1}, std::size_t{64}, std::size_t{13}}) {
      auto a = MemoryByteSource("a", first);
      auto b = MemoryByteSource("b", second);
      CollectingSink sink;
      ScanOptions options;
      options.merge_gap = gap;
      options.chunk_size = chunk;
      options.threads = 3;
      ASSERT_TRUE(dumpdiff::Scan(*a, *b, options, sink).ok());
      ASSERT_EQ(sink.runs.size(), runs.size()) << "gap " << gap << " chunk " << chunk;
      for (std::size_t i = 0; i < runs.size(); ++i) {
        EXPECT_TRUE(SameRun(sink.runs[i], runs[i])) << "gap " << gap << ": " << Describe(sink.runs[i]);
      }
    }
  }
}

TEST(ScanCases, MaxStopsAfterThatManyRunsCountingTheTail) {
  std::string first(1000, 'x'), second = first + "tail";
  // The lines of the runs at 100 and 101 hold more differences past them,
  // which the rows show whatever chunk the stop comes in.
  for (std::size_t i : {100, 102, 108, 300, 500}) second[i] = 'y';
  for (std::uint64_t max : {1, 2, 3, 4, 5, 6}) {
    for (std::size_t chunk : {1, 5, 64}) {
      ScanOptions options;
      options.max_runs = max;
      options.chunk_size = chunk;
      options.threads = 4;
      options.want_rows = true;
      ExpectSameAsReference(first, second, options, Kind::files, "max");
    }
  }
}

TEST(ScanCases, FirstDifferenceOnlyStopsAtOnceAndFilesOfDifferentLengthsNeedNoRead) {
  std::string first(1 << 20, 'x'), second = first;
  second[5] = 'y';
  auto a = MemoryByteSource("a", first);
  auto b = MemoryByteSource("b", second);
  CollectingSink sink;
  ScanOptions options;
  options.stop_at_first_difference = true;
  options.chunk_size = 4096;
  options.threads = 4;
  auto outcome = dumpdiff::Scan(*a, *b, options, sink);
  ASSERT_TRUE(outcome.ok());
  EXPECT_TRUE(outcome.value().differ);
  EXPECT_TRUE(outcome.value().stopped);
  EXPECT_LT(outcome.value().compared_bytes, first.size());

  // Every read of these fails: a scan that read would end in a fault.
  ChangingFile shorter("short", "", 10, 0), longer("long", "", 11, 0);
  auto quick = dumpdiff::Scan(shorter, longer, options, sink);
  ASSERT_TRUE(quick.ok());
  EXPECT_TRUE(quick.value().differ);

  auto same = MemoryByteSource("same", first);
  auto again = MemoryByteSource("again", first);
  auto equal = dumpdiff::Scan(*same, *again, options, sink);
  ASSERT_TRUE(equal.ok());
  EXPECT_FALSE(equal.value().differ);
}

TEST(ScanFaults, ReadErrorsAndChangedLengthsEndTheScanNamingTheFile) {
  const std::string bytes = Pattern(10000, 3);
  struct FaultCase {
    const char* what;
    std::uint64_t claimed;      // the length when opened
    std::size_t now;            // the bytes there are now
    std::uint64_t fail_from;    // reads past this fail
    dumpdiff::FaultKind kind;
  } cases[] = {
      {"read error in the middle", 10000, 10000, 5000, FaultKind::read_error},
      {"read error in the last chunk", 10000, 10000, 9999, FaultKind::read_error},
      {"shrank in the middle", 10000, 5000, ~0ull, FaultKind::changed_length},
      {"shrank by one byte", 10000, 9999, ~0ull, FaultKind::changed_length},
      {"grew", 10000, 10000 + 1, ~0ull, FaultKind::changed_length},
  };
  for (const FaultCase& c : cases) {
    for (unsigned threads : {1u, 4u}) {
      for (int changing : {0, 1}) {
        SCOPED_TRACE(std::string(c.what) + " in source " + std::to_string(changing + 1));
        std::string now = bytes;
        now.resize(c.now, 'g');
        ChangingFile odd("odd.bin", now, c.claimed, c.fail_from);
        auto plain = MemoryByteSource("plain.bin", bytes);
        dumpdiff::ByteSource& a = changing == 0 ? static_cast<dumpdiff::ByteSource&>(odd) : *plain;
        dumpdiff::ByteSource& b = changing == 0 ? *plain : static_cast<dumpdiff::ByteSource&>(odd);
        CollectingSink sink;
        ScanOptions options;
        options.chunk_size = 512;
        options.threads = threads;
        auto outcome = dumpdiff::Scan(a, b, options, sink);
        ASSERT_FALSE(outcome.ok());
        EXPECT_EQ(outcome.fault().kind, c.kind);
        EXPECT_EQ(outcome.fault().name, "odd.bin");
      }
    }
  }
}

TEST(ScanFaults, AReadErrorOfOneSourceDoesNotHangTheStreamBesideIt) {
  const std::string bytes = Pattern(100000, 4);
  ChangingFile failing("failing.bin", bytes, bytes.size(), 1000);
  StreamSource stream("-", bytes);
  CollectingSink sink;
  ScanOptions options;
  options.chunk_size = 100;
  options.threads = 8;
  auto outcome = dumpdiff::Scan(failing, stream, options, sink);
  ASSERT_FALSE(outcome.ok());
  EXPECT_EQ(outcome.fault().name, "failing.bin");
}

TEST(ScanFaults, AnEarlyEndReadsNoStreamAheadOfNeed) {
  // The stream has given its first chunk and stalls; the file's first chunk
  // already settles each scan, so nothing must wait for the stream's second.
  constexpr std::size_t chunk = 4096;
  const std::string bytes = Pattern(16 * chunk, 6);
  std::string changed = bytes;
  changed[5] = static_cast<char>(~changed[5]);
  changed[10] = static_cast<char>(~changed[10]);
  struct EarlyEnd {
    const char* what;
    bool first_difference;
    std::uint64_t max_runs;
    std::uint64_t fail_from;
  } cases[] = {
      {"-s", true, 0, ~0ull},
      {"--max 1", false, 1, ~0ull},
      {"a read error of the file", false, 0, 100},
  };
  for (const EarlyEnd& c : cases) {
    for (unsigned threads : {4u, 64u}) {
      SCOPED_TRACE(std::string(c.what) + ", threads " + std::to_string(threads));
      ChangingFile file("file.bin", changed, changed.size(), c.fail_from);
      StallingStream stream("-", bytes, chunk);
      CollectingSink sink;
      ScanOptions options;
      options.chunk_size = chunk;
      options.threads = threads;
      options.stop_at_first_difference = c.first_difference;
      options.max_runs = c.max_runs;
      auto outcome = dumpdiff::Scan(file, stream, options, sink);
      EXPECT_FALSE(stream.stalled);
      EXPECT_EQ(outcome.ok(), c.fail_from == ~0ull);
    }
  }
}

TEST(ScanScheduling, AStopWhileEveryThreadIsBusyEndsTheScanWithTheReferenceResult) {
  // The first chunk settles the scan. Every thread is inside a read at
  // once, the first chunk's among them; they go on together, so that the
  // stop comes while the others are still busy with later chunks.
  constexpr std::size_t chunk = 512;
  constexpr unsigned threads = 16;
  // Few chunks for the threads, so that each claim is one chunk.
  const std::string bytes = Pattern(20 * chunk, 8);
  std::string changed = bytes;
  for (std::size_t at : {5, 10, 7000}) changed[at] = static_cast<char>(~changed[at]);
  struct Stop {
    const char* what;
    bool first_difference;
    std::uint64_t max_runs;
  } cases[] = {{"-s", true, 0}, {"--max 1", false, 1}, {"--max 2", false, 2}};
  for (const Stop& c : cases) {
    SCOPED_TRACE(c.what);
    GatedFile gated("gated.bin", changed, 0, threads);
    auto plain = MemoryByteSource("plain.bin", bytes);
    CollectingSink sink;
    ScanOptions options;
    options.chunk_size = chunk;
    options.threads = threads;
    options.stop_at_first_difference = c.first_difference;
    options.max_runs = c.max_runs;
    options.want_rows = true;
    auto outcome = dumpdiff::Scan(gated, *plain, options, sink);
    EXPECT_FALSE(gated.gave_up());
    ASSERT_TRUE(outcome.ok());
    EXPECT_TRUE(outcome.value().differ);
    EXPECT_TRUE(outcome.value().stopped);
    const Expected expected = ReferenceCompare(changed, bytes, 0, c.max_runs);
    if (c.first_difference) {
      EXPECT_TRUE(sink.runs.empty());
      EXPECT_TRUE(sink.rows.empty());
      continue;
    }
    ASSERT_EQ(sink.runs.size(), expected.runs.size());
    for (std::size_t i = 0; i < sink.runs.size(); ++i) EXPECT_TRUE(SameRun(sink.runs[i], expected.runs[i]));
    ASSERT_EQ(sink.rows.size(), expected.rows.size());
  }
}

// A hand-over that keeps the workers waiting: they fill every slot and
// must wait for room, never take a slot whose result is still unread.
TEST(ScanScheduling, ASlowHandOverHoldsTheWorkersBack) {
  class SlowSink final : public dumpdiff::ScanSink {
   public:
    explicit SlowSink(CollectingSink& inner) : inner_(inner) {}
    void OnRun(const dumpdiff::Run& run) override { inner_.OnRun(run); }
    void OnRow(const dumpdiff::Row& row) override { inner_.OnRow(row); }
    void OnProgress(std::uint64_t done) override {
      if (++calls_ <= 40) std::this_thread::sleep_for(std::chrono::milliseconds(2));
      inner_.OnProgress(done);
    }

   private:
    CollectingSink& inner_;
    unsigned calls_ = 0;
  };
  const std::string first = Pattern(200 * 64, 12);
  std::string second = first;
  for (std::size_t i = 0; i < second.size(); i += 61) second[i] = static_cast<char>(second[i] ^ 2);
  const Expected expected = ReferenceCompare(first, second, 0, 0);
  // Positional sources make about four units a thread, which fill the
  // slots only with many threads; a stream makes a unit of every chunk.
  for (auto [threads, stream] : {std::pair{1u, true}, {3u, true}, {16u, false}, {16u, true}}) {
    SCOPED_TRACE("threads " + std::to_string(threads) + (stream ? ", a stream" : ""));
    auto a = Source("a", first, stream);
    auto b = MemoryByteSource("b", second);
    CollectingSink sink;
    SlowSink slow(sink);
    ScanOptions options;
    options.chunk_size = 64;
    options.threads = threads;
    options.want_rows = true;
    ASSERT_TRUE(dumpdiff::Scan(*a, *b, options, slow).ok());
    ASSERT_EQ(sink.runs.size(), expected.runs.size());
    for (std::size_t i = 0; i < sink.runs.size(); ++i) EXPECT_TRUE(SameRun(sink.runs[i], expected.runs[i]));
    ASSERT_EQ(sink.rows.size(), expected.rows.size());
    for (std::size_t i = 0; i < sink.rows.size(); ++i) EXPECT_TRUE(SameRow(sink.rows[i], expected.rows[i]));
  }
}

// The counts that the claims and the slots make special: more threads than
// chunks, one-byte chunks with many threads, streams with many threads.
TEST(ScanScheduling, ManyThreadsOnFewOrTinyChunksMatchTheReference) {
  struct Shape {
    const char* what;
    std::size_t length;
    std::size_t chunk;
    unsigned threads;
  } shapes[] = {
      {"more threads than chunks", 5 * 64 + 3, 64, 64},
      {"one chunk, many threads", 40, 64, 16},
      {"one-byte chunks, 64 threads", 3000, 1, 64},
      {"one-byte chunks, more threads than bytes", 20, 1, 64},
      {"many chunks, 64 threads", 100000, 97, 64},
  };
  for (const Shape& shape : shapes) {
    const std::string first = Pattern(shape.length, 11);
    std::string second = first;
    for (std::size_t i = 3; i < second.size(); i += 37) second[i] = static_cast<char>(second[i] ^ 1);
    for (Kind kind : {Kind::files, Kind::first_stream, Kind::both_streams}) {
      for (std::uint64_t max_runs : {0, 1, 7}) {
        ScanOptions options;
        options.chunk_size = shape.chunk;
        options.threads = shape.threads;
        options.max_runs = max_runs;
        options.want_rows = true;
        ExpectSameAsReference(first, second, options, kind, shape.what);
        ExpectSameAsReference(first, first.substr(0, first.size() / 2), options, kind, shape.what);
      }
    }
  }
}

// Output dense enough that a unit's results go to the hand-over in many
// pieces, and a hand-over that now and then falls behind, so that the
// pieces run out both for the units ahead and for the one being handed
// over: the same runs and rows as the reference, with every option that
// the hand-over applies across pieces.
TEST(ScanScheduling, DenseOutputInManyPiecesMatchesTheReference) {
  class LaggingSink final : public dumpdiff::ScanSink {
   public:
    explicit LaggingSink(CollectingSink& inner) : inner_(inner) {}
    void OnRun(const dumpdiff::Run& run) override {
      // Behind at the start, while the threads fill every piece, and now and
      // then after.
      ++runs_;
      if (runs_ <= 50 || (runs_ % 2048 == 0 && runs_ <= 2048 * 100)) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
      inner_.OnRun(run);
    }
    void OnRow(const dumpdiff::Row& row) override { inner_.OnRow(row); }

   private:
    CollectingSink& inner_;
    std::uint64_t runs_ = 0;
  };
  const std::string first = Pattern(2 << 20, 13);
  std::string second = first;
  std::mt19937 random(14);
  // Nearly every other byte differs, a gap of two now and then: one run
  // for about every two bytes, the most there can be.
  for (std::size_t i = 0; i < second.size(); i += 2 + (random() % 8 == 0)) {
    second[i] = static_cast<char>(~second[i]);
  }
  struct Shape {
    std::size_t chunk;
    unsigned threads;
    bool stream;
    std::uint64_t merge_gap, max_runs;
  } shapes[] = {
      {64 * 1024, 16, false, 1, 0},
      {4093, 16, false, 0, 500001},
      {1 << 20, 1, false, 0, 0},
      {64 * 1024, 5, true, 0, 0},
  };
  for (const Shape& shape : shapes) {
    SCOPED_TRACE("chunk " + std::to_string(shape.chunk) + ", threads " + std::to_string(shape.threads));
    auto a = Source("a", first, shape.stream);
    auto b = MemoryByteSource("b", second);
    CollectingSink sink;
    LaggingSink lagging(sink);
    ScanOptions options;
    options.chunk_size = shape.chunk;
    options.threads = shape.threads;
    options.merge_gap = shape.merge_gap;
    options.max_runs = shape.max_runs;
    options.want_rows = true;
    const auto outcome = dumpdiff::Scan(*a, *b, options, lagging);
    ASSERT_TRUE(outcome.ok());
    const Expected expected = ReferenceCompare(first, second, shape.merge_gap, shape.max_runs);
    EXPECT_EQ(outcome.value().stopped, expected.stopped);
    ASSERT_EQ(sink.runs.size(), expected.runs.size());
    for (std::size_t i = 0; i < sink.runs.size(); ++i) ASSERT_TRUE(SameRun(sink.runs[i], expected.runs[i])) << i;
    ASSERT_EQ(sink.rows.size(), expected.rows.size());
    for (std::size_t i = 0; i < sink.rows.size(); ++i) ASSERT_TRUE(SameRow(sink.rows[i], expected.rows[i])) << i;
  }
}

// Random pairs: sizes around chunk multiples, densities from none to all,
// every option; the same runs and rows as the reference, every time.
TEST(ScanProperty, RandomPairsMatchTheReference) {
  std::mt19937_64 random(20261220);
  const double densities[] = {0.0, 0.0005, 0.01, 0.2, 0.9, 1.0};
  for (int round = 0; round < 400; ++round) {
    std::size_t chunk = std::uniform_int_distribution<std::size_t>(1, 300)(random);
    if (round % 8 == 0) chunk = 1;
    std::size_t length = std::uniform_int_distribution<std::size_t>(0, 6000)(random);
    if (round % 4 == 0) length = chunk * std::uniform_int_distribution<std::size_t>(0, 8)(random);
    std::string first = Pattern(length, static_cast<unsigned>(random()));
    std::string second = first;
    const double density = densities[random() % 6];
    std::bernoulli_distribution changes(density);
    // Changes come in bursts, so that runs of many lengths appear.
    for (std::size_t i = 0; i < second.size(); ++i) {
      if (!changes(random)) continue;
      const std::size_t burst = 1 + random() % 40;
      for (std::size_t j = i; j < std::min(second.size(), i + burst); ++j) second[j] = static_cast<char>(second[j] + 1);
      i += burst;
    }
    switch (random() % 4) {
      case 0: second.resize(second.size() - std::min<std::size_t>(second.size(), random() % (2 * chunk + 2))); break;
      case 1: second += Pattern(random() % (2 * chunk + 2), 5); break;
      default: break;
    }
    if (random() % 2) std::swap(first, second);
    ScanOptions options;
    options.chunk_size = chunk;
    // Mostly a few threads; now and then many more than the chunks.
    const unsigned thread_counts[] = {1, 2, 3, 4, 5, 8, 16, 64};
    options.threads = thread_counts[random() % 8];
    options.merge_gap = random() % 3 == 0 ? random() % 50 : 0;
    options.max_runs = random() % 3 == 0 ? random() % 10 : 0;
    options.want_rows = random() % 2;
    ExpectSameAsReference(first, second, options, static_cast<Kind>(random() % 4),
                          "round " + std::to_string(round));
    options.stop_at_first_difference = true;
    ExpectSameAsReference(first, second, options, static_cast<Kind>(random() % 4),
                          "round " + std::to_string(round) + " -s");
    if (HasFatalFailure() || HasNonfatalFailure()) return;
  }
}

}  // namespace
}  // namespace dumpdiff_test
