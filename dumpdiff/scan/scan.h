// The comparison: two byte sources in, ordered runs of differing bytes out.
// The sources are split into chunks that several threads compare at once;
// the runs are joined across chunk edges and handed over in file order, so
// that the result is the same for every thread count and chunk size.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "compare/read_size.h"
#include "compare/run.h"
#include "source/byte_source.h"
#include "source/fault.h"

namespace dumpdiff {

struct ScanOptions {
  std::size_t chunk_size = kDefaultReadSize;  // at least 1
  unsigned threads = 1;                        // at least 1
  std::uint64_t merge_gap = 0;  // join runs at most this many equal bytes apart
  std::uint64_t max_runs = 0;   // stop after this many runs (tail included); 0: all
  bool stop_at_first_difference = false;  // only whether the sources differ
  bool want_rows = false;
};

// Receives the results on the thread that called Scan, in file order.
class ScanSink {
 public:
  virtual ~ScanSink() = default;
  virtual void OnRun(const Run&) {}
  virtual void OnRow(const Row&) {}
  // Bytes of the common length compared so far, every few chunks; the
  // caller may draw progress from it.
  virtual void OnProgress(std::uint64_t) {}
};

struct ScanSummary {
  std::uint64_t runs = 0;             // runs handed over, the tail included
  std::uint64_t differing_bytes = 0;  // in the common length, in runs handed over
  std::uint64_t compared_bytes = 0;   // the common length, as far as it was compared
  std::optional<std::uint64_t> first_size;   // known once the sources were read to their ends
  std::optional<std::uint64_t> second_size;
  bool differ = false;   // a difference or a tail was found
  bool stopped = false;  // ended early by max_runs or stop_at_first_difference
};

// Compares the two sources. A fault of either source ends the scan; then no
// summary comes back, whatever had been handed over before.
Outcome<ScanSummary> Scan(ByteSource& first, ByteSource& second, const ScanOptions& options,
                          ScanSink& sink);

}  // namespace dumpdiff
