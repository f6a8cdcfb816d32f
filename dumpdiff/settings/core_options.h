// The one way from what a front end was asked for (the command line's
// options, the view's request) to the options of the comparison cores:
// ScanOptions for the same-offset scan, AlignOptions for the aligner. The
// listing and the view both come through here, so that a thread count, a
// read size or a look-ahead means the same in each.
#pragma once

#include <cstddef>
#include <cstdint>

#include "scan/scan.h"
#include "shifts/align_options.h"

namespace dumpdiff {

// The most threads a comparison is asked for (the largest --threads takes):
// far more than any machine's processors, a bound that keeps each thread's
// buffers and the count's arithmetic in range.
constexpr unsigned kMostThreads = 1024;
// The largest read (--chunk-size) a comparison is asked for.
constexpr std::size_t kLargestReadSize = std::size_t{256} << 20;

struct CompareSettings {
  unsigned threads = 0;         // 0: one per processor the program may run on
  unsigned most_threads = kMostThreads;
  std::size_t read_size = 0;    // 0: DefaultReadSize() for the thread count
  std::size_t window = 0;       // the aligner's look-ahead; 0: its default
  std::uint64_t merge_gap = 0;  // the scan joins runs this close
  std::uint64_t most = 0;       // stop after this many runs or hunks; 0: all
  bool quiet = false;           // only whether the files differ
  bool rows = false;            // each difference's lines too
};

// The threads a comparison runs on: as asked, or one per usable processor,
// at most settings.most_threads.
unsigned ThreadsOf(const CompareSettings& settings);

ScanOptions ScanOptionsOf(const CompareSettings& settings);
AlignOptions AlignOptionsOf(const CompareSettings& settings);

}  // namespace dumpdiff
