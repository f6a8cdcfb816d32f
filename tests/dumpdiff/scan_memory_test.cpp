// The same-offset scan's memory on dense output: what the units in flight
// hold is bounded in bytes, however many runs and rows they find.
//
// A program of its own: it replaces operator new, counts every byte that it
// hands out and keeps the peak of what is live, so that the scan's memory is
// measured from outside, through nothing but its interface (under a
// sanitizer too: the program's own operator new is the one called, over the
// sanitizer's malloc). The sink prints each run and row as the command line
// does, slower than the threads find them, so that the threads run as far
// ahead as the scan lets them, and checks each against the pattern.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>

#include "scan/scan.h"
#include "test_sources.h"

namespace {

std::atomic<std::size_t> live_bytes{0};
std::atomic<std::size_t> peak_bytes{0};

// Each block carries its size in front of it, at the alignment that new
// promises.
constexpr std::size_t kHeader = alignof(std::max_align_t);

void* Take(std::size_t size) {
  void* block = std::malloc(size + kHeader);
  if (block == nullptr) throw std::bad_alloc();
  *static_cast<std::size_t*>(block) = size;
  const std::size_t now = live_bytes.fetch_add(size) + size;
  std::size_t peak = peak_bytes.load();
  while (now > peak && !peak_bytes.compare_exchange_weak(peak, now)) {
  }
  return static_cast<char*>(block) + kHeader;
}

void Give(void* pointer) {
  if (pointer == nullptr) return;
  void* block = static_cast<char*>(pointer) - kHeader;
  live_bytes.fetch_sub(*static_cast<std::size_t*>(block));
  std::free(block);
}

}  // namespace

void* operator new(std::size_t size) { return Take(size); }
void* operator new[](std::size_t size) { return Take(size); }
void operator delete(void* pointer) noexcept { Give(pointer); }
void operator delete[](void* pointer) noexcept { Give(pointer); }
void operator delete(void* pointer, std::size_t) noexcept { Give(pointer); }
void operator delete[](void* pointer, std::size_t) noexcept { Give(pointer); }

namespace dumpdiff_test {
namespace {

// Byte i of the second source differs from the first's zero where i is a
// multiple of `every`: each such byte is a run of its own, and each line
// holds the same differing cells.
class PrintingSink final : public dumpdiff::ScanSink {
 public:
  explicit PrintingSink(unsigned every) : every_(every) {
    for (unsigned cell = 0; cell < 16; cell += every) line_differs_ |= 1u << cell;
  }
  void OnRun(const dumpdiff::Run& run) override {
    char line[64];
    const int length = std::snprintf(line, sizeof line, "%08llx-%08llx %llu\n",
                                     static_cast<unsigned long long>(run.first),
                                     static_cast<unsigned long long>(run.last),
                                     static_cast<unsigned long long>(run.count));
    Put(line, length);
    if (run.first != next_run_ || run.last != run.first || run.count != 1) ++wrong;
    next_run_ += every_;
    ++runs;
  }
  void OnRow(const dumpdiff::Row& row) override {
    char line[64];
    const int length = std::snprintf(line, sizeof line, "%08llx %02x%02x %02x%02x\n",
                                     static_cast<unsigned long long>(row.offset), row.first[0],
                                     row.second[0], row.first[15], row.second[15]);
    Put(line, length);
    if (row.offset != next_row_ || row.present != 0xffff || row.differs != line_differs_) ++wrong;
    next_row_ += 16;
    ++rows;
  }
  std::uint64_t runs = 0, rows = 0, wrong = 0;

 private:
  void Put(const char* text, int length) {
    listing_.append(text, static_cast<std::size_t>(length));
    if (listing_.size() >= 64 * 1024) listing_.clear();
  }
  const unsigned every_;
  unsigned line_differs_ = 0;
  std::uint64_t next_run_ = 0, next_row_ = 0;
  std::string listing_ = std::string(64 * 1024 + 64, '\0');
};

// What the scan itself may hold at most, beyond its sources: the threads'
// chunk buffers (about 4 MiB at the default chunk) and the results in
// flight. The process must stay under 64 MiB whatever the output.
constexpr std::size_t kMostScanBytes = 32u << 20;

TEST(ScanMemory, DenseOutputKeepsWhatIsInFlightBounded) {
  struct DenseCase {
    const char* name;
    std::size_t size;
    unsigned every;  // one byte in this many differs
    bool rows;
    unsigned threads;
  } cases[] = {
      {"every other byte, 16 threads", 2u << 20, 2, false, 16},
      {"every 8th byte, rows, 16 threads", 4u << 20, 8, true, 16},
      {"every other byte, rows, 1 thread", 2u << 20, 2, true, 1},
  };
  for (const DenseCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::string first(c.size, '\0'), second(c.size, '\0');
    for (std::size_t i = 0; i < c.size; i += c.every) second[i] = '\1';
    const auto a = Source("a", first, false), b = Source("b", second, false);
    dumpdiff::ScanOptions options;
    options.threads = c.threads;
    options.chunk_size = dumpdiff::DefaultReadSize(options.threads);
    options.want_rows = c.rows;
    PrintingSink sink(c.every);
    const std::size_t before = live_bytes.load();
    peak_bytes.store(before);
    const auto outcome = dumpdiff::Scan(*a, *b, options, sink);
    ASSERT_TRUE(outcome.ok());
    EXPECT_EQ(sink.runs, c.size / c.every);
    EXPECT_EQ(sink.rows, c.rows ? c.size / 16 : 0);
    EXPECT_EQ(sink.wrong, 0u);
    const std::size_t most = peak_bytes.load() - before;
    EXPECT_LE(most, kMostScanBytes) << (most >> 20) << " MiB at the most";
    std::printf("%s: at most %zu MiB beside the sources\n", c.name, most >> 20);
  }
}

}  // namespace
}  // namespace dumpdiff_test
