// The view's search beside a plain read of the same files, in one process
// on files in the page cache: the search for a pattern that none of them
// holds (so that it reads each to its end), and the floor, the same blocks
// read by as many threads with nothing done with the bytes. Each is run a
// few times, alternately; the best of each is printed, and their ratio.
// Figures only: nothing passes or fails.
//
//   view_search_bench THREADS FILE...
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "shifts/worker_pool.h"
#include "source/byte_source.h"
#include "source/page_buffer.h"
#include "view/byte_search.h"

namespace dumpdiff {
namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point from) { return std::chrono::duration<double>(Clock::now() - from).count(); }

// THREADS threads take the blocks of the file one after another, each
// reading into its own buffer: how fast the file can be read at all.
bool PlainRead(ByteSource& file, std::uint64_t size, unsigned threads) {
  std::atomic<std::uint64_t> next{0};
  std::atomic<bool> failed{false};
  std::vector<std::thread> readers;
  for (unsigned t = 0; t < threads; ++t) {
    readers.emplace_back([&] {
      PageBuffer buffer;
      buffer.Make(kSearchBlock);
      for (;;) {
        const std::uint64_t at = next.fetch_add(kSearchBlock);
        if (at >= size) return;
        const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(kSearchBlock, size - at));
        if (ReadExactly(file, at, buffer.data(), n)) failed = true;
      }
    });
  }
  for (std::thread& reader : readers) reader.join();
  return !failed;
}

int Main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: view_search_bench THREADS FILE...\n");
    return 2;
  }
  const unsigned threads = static_cast<unsigned>(std::max(1, std::atoi(argv[1])));
  std::vector<std::unique_ptr<ByteSource>> files;
  std::uint64_t total = 0;
  for (int k = 2; k < argc; ++k) {
    Outcome<std::unique_ptr<ByteSource>> opened = OpenByteSource(argv[k]);
    if (!opened.ok()) {
      std::fprintf(stderr, "view_search_bench: %s\n", DescribeFault(opened.fault()).c_str());
      return 2;
    }
    total += *opened.value()->known_size();
    files.push_back(std::move(opened.value()));
  }
  // Bytes that random data holds about once in 2^64 places.
  const std::string pattern = "\x7f" "ELF\x02\x01\x01\x00\xde\xad\xbe\xef";
  WorkerPool pool(threads);
  double best_search = 1e9;
  double best_read = 1e9;
  for (int round = 0; round < 3; ++round) {
    auto start = Clock::now();
    for (auto& file : files) {
      if (!PlainRead(*file, *file->known_size(), threads)) return 2;
    }
    best_read = std::min(best_read, Seconds(start));
    start = Clock::now();
    for (auto& file : files) {
      const Outcome<SearchAnswer> answer =
          SearchBytes(*file, *file->known_size(), pattern, 0, SearchDirection::forward, &pool);
      if (!answer.ok()) {
        std::fprintf(stderr, "view_search_bench: %s\n", DescribeFault(answer.fault()).c_str());
        return 2;
      }
      if (answer.value().kind != SearchAnswer::Kind::none) std::fprintf(stderr, "view_search_bench: found a match\n");
    }
    best_search = std::min(best_search, Seconds(start));
  }
  const double gib = static_cast<double>(total) / (1 << 30);
  std::printf("%u threads, %.2f GiB: search %.3f s (%.1f GiB/s), plain read %.3f s (%.1f GiB/s), ratio %.2f\n",
              threads, gib, best_search, gib / best_search, best_read, gib / best_read, best_search / best_read);
  return 0;
}

}  // namespace
}  // namespace dumpdiff

int main(int argc, char** argv) { return dumpdiff::Main(argc, argv); }
