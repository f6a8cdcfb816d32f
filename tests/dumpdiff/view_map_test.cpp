// The map of the differences: its slices and cells against counts made from
// the comparison's own listing (or, in the same-offset mode, from the bytes
// compared one by one), fed as the view's comparison feeds it: run after
// run, from the start and from places where the files agree, partly and to
// the end.
#include <gtest/gtest.h>

#include <atomic>
#include <random>
#include <string>
#include <vector>

#include "memory_source.h"
#include "random_bytes.h"
#include "scan/scan.h"
#include "shifts/align.h"
#include "view/difference_map.h"
#include "view/source_from.h"

namespace dumpdiff {
namespace {

// What a run of the comparison hands over, in order: differences and progress.
struct Event {
  bool progress = false;
  Hunk hunk;
  std::uint64_t count = 0;
  std::uint64_t first_offset = 0;  // of progress
};

class RunEvents final : public ScanSink {
 public:
  explicit RunEvents(std::uint64_t from) : from_(from) {}
  void OnRun(const Run& r) override {
    const std::uint64_t length = r.last - r.first + 1;
    Event e;
    e.hunk = Hunk{from_ + r.first, length, from_ + r.first, length};
    e.count = r.count;
    events.push_back(e);
  }
  void OnProgress(std::uint64_t compared) override {
    Event e;
    e.progress = true;
    e.first_offset = from_ + compared;
    events.push_back(e);
  }
  std::vector<Event> events;

 private:
  std::uint64_t from_;
};

class HunkEvents final : public HunkSink {
 public:
  explicit HunkEvents(const Place& from) : from_(from) {}
  void OnHunk(const Hunk& h, const HunkContext*, const HunkContext*) override {
    Event e;
    e.hunk = h;
    e.hunk.first_offset += from_.first;
    e.hunk.second_offset += from_.second;
    e.count = std::max(h.first_length, h.second_length);
    events.push_back(e);
  }
  void OnProgress(std::uint64_t passed) override {
    Event e;
    e.progress = true;
    e.first_offset = from_.first + passed;
    events.push_back(e);
  }
  std::vector<Event> events;

 private:
  Place from_;
};

// The comparison of the pair from `from` on, as the view starts it again.
std::vector<Event> Compare(const std::string& a, const std::string& b, const Place& from, bool aligned) {
  auto first = MemoryByteSource("a", a);
  auto second = MemoryByteSource("b", b);
  const std::atomic<bool> stop{false};
  SourceFrom from_a(*first, from.first, stop);
  SourceFrom from_b(*second, from.second, stop);
  if (aligned) {
    HunkEvents sink(from);
    AlignOptions options;
    options.read_size = 64 << 10;
    EXPECT_TRUE(Align(from_a, from_b, options, sink).ok());
    return sink.events;
  }
  RunEvents sink(from.first);
  ScanOptions options;
  options.chunk_size = 16 << 10;
  EXPECT_TRUE(Scan(from_a, from_b, options, sink).ok());
  return sink.events;
}

// Feeds events [begin, end) as one run from `from`; `complete`: it reached the end.
void Feed(DifferenceMap& map, const Place& from, const std::vector<Event>& events, std::size_t begin,
          std::size_t end, bool complete) {
  map.BeginRun(from);
  for (std::size_t k = begin; k < end; ++k) {
    if (events[k].progress) {
      map.Reach(events[k].first_offset);
    } else {
      map.Add(events[k].hunk, events[k].count);
    }
  }
  if (complete) map.Complete();
}

// Of each byte of a file, whether it differs: its prefix sums.
struct Truth {
  std::vector<std::uint64_t> prefix{0};
  void Push(bool differs) { prefix.push_back(prefix.back() + (differs ? 1 : 0)); }
  std::uint64_t In(std::uint64_t from, std::uint64_t to) const { return prefix[to] - prefix[from]; }
  std::uint64_t size() const { return prefix.size() - 1; }
};

Truth SameOffsetTruth(const std::string& a, const std::string& b) {
  Truth t;
  for (std::size_t i = 0; i < std::max(a.size(), b.size()); ++i) t.Push(i >= a.size() || i >= b.size() || a[i] != b[i]);
  return t;
}

// Each file's bytes inside the listing's hunks.
Truth HunkTruth(std::uint64_t size, const std::vector<Event>& events, int side) {
  std::vector<bool> in(size, false);
  for (const Event& e : events) {
    if (e.progress) continue;
    const std::uint64_t offset = side == 0 ? e.hunk.first_offset : e.hunk.second_offset;
    const std::uint64_t length = side == 0 ? e.hunk.first_length : e.hunk.second_length;
    for (std::uint64_t k = offset; k < offset + length; ++k) in[k] = true;
  }
  Truth t;
  for (bool b : in) t.Push(b);
  return t;
}

// The slices against the truth: every byte counted once, all compared.
void ExpectSlices(const SliceCounts& counts, const Truth& truth) {
  ASSERT_EQ(counts.size(), truth.size());
  ASSERT_LE(counts.slices(), kMapSlices);
  std::uint64_t total = 0;
  for (std::size_t k = 0; k < counts.slices(); ++k) {
    const std::uint64_t from = k * counts.slice_bytes();
    const std::uint64_t to = std::min(from + counts.slice_bytes(), counts.size());
    EXPECT_EQ(counts.differing(k), truth.In(from, to)) << "slice " << k;
    EXPECT_EQ(counts.compared(k), to - from) << "slice " << k;
    total += counts.differing(k);
  }
  EXPECT_EQ(total, truth.In(0, truth.size()));
}

MapMark Expected(const Truth& truth, std::uint64_t from, std::uint64_t to) {
  const std::uint64_t differing = truth.In(from, to);
  if (differing == 0) return MapMark::none;
  return differing * 10 > to - from ? MapMark::dense : MapMark::some;
}

// The cells of a column: in file order, covering the file, each marked as
// its bytes hold; the view's rows marked where they are.
void ExpectCells(const DifferenceMap& map, int side, const Truth& truth, std::size_t rows) {
  SCOPED_TRACE(testing::Message() << "side " << side << ", " << rows << " rows");
  const std::uint64_t size = truth.size();
  const std::uint64_t shown_from = size / 3;
  const std::uint64_t shown_to = shown_from + 512;
  const std::vector<MapCell> cells = map.Cells(side, rows, shown_from, shown_to);
  ASSERT_EQ(cells.size(), rows);
  EXPECT_EQ(cells.front().from, 0u);
  EXPECT_EQ(cells.back().to, size);
  int shown = 0;
  for (std::size_t r = 0; r < rows; ++r) {
    const MapCell& c = cells[r];
    ASSERT_LT(c.from, c.to) << r;
    // More rows than slices: a slice stands for a few rows.
    if (r > 0 && !(rows > map.counts(side).slices() && c.from == cells[r - 1].from)) {
      EXPECT_EQ(c.from, cells[r - 1].to) << r;
    }
    EXPECT_EQ(c.mark, Expected(truth, c.from, c.to)) << "row " << r << " " << c.from << "-" << c.to;
    EXPECT_EQ(c.shown, c.from < shown_to && shown_from < c.to) << r;
    shown += c.shown;
  }
  EXPECT_GE(shown, 1);
}

// FILE2 from FILE1: flips at the start, the last common byte and scattered,
// a stretch where every third byte differs (dense), one where every 40th
// does (some), and with `shifted` also bytes inserted and deleted; longer
// by a tail.
std::string Planted(const std::string& a, bool shifted) {
  std::string b = a;
  std::mt19937 random(5);
  auto flip = [&](std::size_t at) { b[at] = static_cast<char>(b[at] ^ (1 + random() % 255)); };
  flip(0);
  flip(a.size() - 1);
  for (int k = 0; k < 300; ++k) flip(random() % a.size());
  for (std::size_t at = 200000; at < 260000; at += 3) flip(at);
  for (std::size_t at = 600000; at < 700000; at += 40) flip(at);
  if (shifted) {
    b.insert(400000, "inserted bytes");
    b.erase(800000, 77);
    b.insert(900000, std::string(5000, 'x'));
  }
  return b + std::string(1000, 't');
}

TEST(ViewMap, SameOffsetAgainstTheBytes) {
  const std::string a = dumpdiff_test::RandomBytes((1 << 20) + 777, 11);
  const std::string b = Planted(a, false);
  const Truth truth = SameOffsetTruth(a, b);
  const std::vector<Event> all = Compare(a, b, Place{}, false);
  DifferenceMap map(a.size(), b.size(), false);
  Feed(map, Place{}, all, 0, all.size(), true);
  ExpectSlices(map.counts(0), truth);
  for (std::size_t rows : {64, 50, 200, 7, 4096}) {
    ExpectCells(map, 0, truth, rows);
    ExpectCells(map, 1, truth, rows);
  }
}

TEST(ViewMap, AlignedAgainstTheListing) {
  const std::string a = dumpdiff_test::RandomBytes((1 << 20) + 321, 12);
  const std::string b = Planted(a, true);
  const std::vector<Event> all = Compare(a, b, Place{}, true);
  DifferenceMap map(a.size(), b.size(), true);
  Feed(map, Place{}, all, 0, all.size(), true);
  const Truth truth[2] = {HunkTruth(a.size(), all, 0), HunkTruth(b.size(), all, 1)};
  for (int side = 0; side < 2; ++side) {
    ExpectSlices(map.counts(side), truth[side]);
    for (std::size_t rows : {64, 50, 200, 7}) ExpectCells(map, side, truth[side], rows);
  }
}

// The place after the `k`-th difference of the events.
Place After(const std::vector<Event>& events, std::size_t k, std::size_t* index) {
  std::size_t seen = 0;
  for (std::size_t i = 0; i < events.size(); ++i) {
    if (events[i].progress) continue;
    if (seen++ == k) {
      *index = i + 1;
      const Hunk& h = events[i].hunk;
      return Place{h.first_offset + h.first_length, h.second_offset + h.second_length, 0, k + 1};
    }
  }
  ADD_FAILURE() << "fewer differences than " << k;
  return Place{};
}

// A run that stops on its way, then another from a place inside what the
// first compared, then one from the start again: each difference counts
// once; while a run goes on, what it has not reached is "not compared".
TEST(ViewMap, RunsThatStartAgain) {
  for (bool aligned : {false, true}) {
    SCOPED_TRACE(aligned ? "aligned" : "same offsets");
    const std::string a = dumpdiff_test::RandomBytes((1 << 20) + 99, 13);
    const std::string b = Planted(a, aligned);
    const std::vector<Event> all = Compare(a, b, Place{}, aligned);
    DifferenceMap map(a.size(), b.size(), aligned);
    // The first run stops after its 200th difference, with a little progress after it.
    std::size_t stop_at = 0;
    const Place stopped = After(all, 200, &stop_at);
    Feed(map, Place{}, all, 0, stop_at, false);
    std::uint64_t reached = stopped.first + 1000;
    for (std::size_t k = 0; k < stop_at; ++k) {
      if (all[k].progress) reached = std::max(reached, all[k].first_offset);
    }
    map.Reach(reached);
    const Truth truth0 = aligned ? HunkTruth(a.size(), all, 0) : SameOffsetTruth(a, b);
    const std::vector<MapCell> partial = map.Cells(0, 64, 0, 16);
    int unknown = 0;
    for (const MapCell& c : partial) {
      if (c.to <= stopped.first) {
        EXPECT_EQ(c.mark, Expected(truth0, c.from, c.to)) << c.from;
      } else if (c.from >= reached) {
        EXPECT_EQ(c.mark, MapMark::unknown) << c.from;
        ++unknown;
      }
    }
    EXPECT_GT(unknown, 10);

    // Again from after the 120th difference, to the end.
    std::size_t unused = 0;
    const Place again = After(all, 120, &unused);
    const std::vector<Event> second = Compare(a, b, again, aligned);
    Feed(map, again, second, 0, second.size(), true);
    // And from the start, part of the way.
    Feed(map, Place{}, all, 0, all.size() / 2, false);

    // The second run's differences are the listing's from there.
    std::vector<Event> listing;
    for (std::size_t i = 0; i < unused; ++i) listing.push_back(all[i]);
    listing.insert(listing.end(), second.begin(), second.end());
    if (aligned) {
      const Truth truth[2] = {HunkTruth(a.size(), listing, 0), HunkTruth(b.size(), listing, 1)};
      for (int side = 0; side < 2; ++side) {
        ExpectSlices(map.counts(side), truth[side]);
        ExpectCells(map, side, truth[side], 64);
      }
    } else {
      ExpectSlices(map.counts(0), truth0);
      ExpectCells(map, 0, truth0, 64);
    }
  }
}

// 100 GiB, as the comparison of a sparse pair lists it: differences at the
// start, across 4 GiB, a dense stretch at 50 GiB, and the last byte; the
// map while the run is half way, and when it is done.
TEST(ViewMap, HundredGiB) {
  const std::uint64_t size = std::uint64_t{100} << 30;
  const std::uint64_t four = std::uint64_t{1} << 32;
  const std::uint64_t slice = (size + kMapSlices - 1) / kMapSlices;
  struct Listed {
    std::uint64_t offset, length;
  };
  std::vector<Listed> listing = {{0, 16}, {four - 8, 16}};
  for (std::uint64_t k = 0; k < 64; ++k) listing.push_back({(size / 2) + k * (slice / 64), slice / 256});
  listing.push_back({size - 1, 1});
  DifferenceMap map(size, size, false);
  map.BeginRun(Place{});
  const std::uint64_t half = size / 2 + slice * 2;
  for (const Listed& l : listing) {
    if (l.offset >= half) break;
    map.Reach(l.offset);
    map.Add(Hunk{l.offset, l.length, l.offset, l.length}, l.length);
  }
  map.Reach(half);
  // The expected count of the bytes [from, to), from the listing.
  auto listed_in = [&](std::uint64_t from, std::uint64_t to, std::uint64_t reached) {
    std::uint64_t n = 0;
    for (const Listed& l : listing) {
      if (l.offset >= reached) break;
      const std::uint64_t a = std::max(from, l.offset);
      const std::uint64_t b = std::min(to, l.offset + l.length);
      if (a < b) n += b - a;
    }
    return n;
  };
  for (int pass = 0; pass < 2; ++pass) {
    SCOPED_TRACE(pass == 0 ? "half way" : "done");
    const std::uint64_t reached = pass == 0 ? half : size;
    for (std::size_t rows : {100, 48, 4096}) {
      const std::vector<MapCell> cells = map.Cells(0, rows, four, four + 16 * 40);
      ASSERT_EQ(cells.back().to, size);
      for (std::size_t r = 0; r < rows; ++r) {
        const MapCell& c = cells[r];
        const std::uint64_t n = listed_in(c.from, c.to, reached);
        MapMark expected = n == 0 ? MapMark::none : n * 10 > c.to - c.from ? MapMark::dense : MapMark::some;
        if (n == 0 && c.to > reached) expected = MapMark::unknown;
        EXPECT_EQ(c.mark, expected) << rows << " rows, row " << r;
        EXPECT_EQ(c.shown, c.from < four + 16 * 40 && four < c.to) << r;
      }
    }
    for (std::size_t k = 0; k < map.counts(0).slices(); ++k) {
      const std::uint64_t from = k * slice;
      EXPECT_EQ(map.counts(0).differing(k), listed_in(from, std::min(from + slice, size), reached)) << k;
    }
    if (pass == 0) {
      for (const Listed& l : listing) {
        if (l.offset < half) continue;
        map.Reach(l.offset);
        map.Add(Hunk{l.offset, l.length, l.offset, l.length}, l.length);
      }
      map.Complete();
    }
  }
}

// Runs that begin far from all that was compared, more than the map keeps
// apart: those past the bound are not shown, and nothing counts twice.
TEST(ViewMap, BoundedStretches) {
  const std::uint64_t size = std::uint64_t{1} << 40;
  DifferenceMap map(size, size, false);
  const std::uint64_t step = size / (kMostMapStretches + 10);
  for (std::size_t k = 0; k < kMostMapStretches + 10; ++k) {
    const std::uint64_t at = k * step;
    for (int twice = 0; twice < 2; ++twice) {
      map.BeginRun(Place{at, at, at, 0});
      map.Add(Hunk{at + 10, 5, at + 10, 5}, 5);
      map.Reach(at + 100);
    }
  }
  EXPECT_EQ(map.counts(0).settled().size(), kMostMapStretches);
  std::uint64_t counted = 0;
  for (std::size_t k = 0; k < map.counts(0).slices(); ++k) counted += map.counts(0).differing(k);
  EXPECT_EQ(counted, 5 * kMostMapStretches);
}

}  // namespace
}  // namespace dumpdiff
