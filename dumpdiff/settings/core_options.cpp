/*
 * Turns a front end's settings into the options of either core, settling the capped thread count
 * first because the default read size is derived from it.
 */
#include "settings/core_options.h"

#include <algorithm>

#include "compare/read_size.h"
#include "source/processors.h"

namespace dumpdiff {
namespace {

// Each thread reads into buffers of its own, in both cores alike.
std::size_t ReadSizeOf(const CompareSettings& settings, unsigned threads) {
  return settings.read_size != 0 ? settings.read_size : DefaultReadSize(threads);
}

}  // namespace

unsigned ThreadsOf(const CompareSettings& settings) {
  const unsigned threads = settings.threads != 0 ? settings.threads : UsableProcessors();
  // The cap binds the automatic count too: threads 0 on 64 usable processors with most_threads 8
  // gives 8.
  return std::min(threads, settings.most_threads);
}

ScanOptions ScanOptionsOf(const CompareSettings& settings) {
  ScanOptions scan;
  scan.threads = ThreadsOf(settings);
  scan.chunk_size = ReadSizeOf(settings, scan.threads);
  scan.merge_gap = settings.merge_gap;
  scan.max_runs = settings.most;
  scan.stop_at_first_difference = settings.quiet;
  // Quiet wins over rows: a scan that stops at the first difference has no lines to show.
  scan.want_rows = settings.rows && !settings.quiet;
  return scan;
}

AlignOptions AlignOptionsOf(const CompareSettings& settings) {
  AlignOptions align;
  // Zero leaves the default of AlignOptions in place; Align() later clamps the window to its
  // limits.
  if (settings.window != 0) align.window = settings.window;
  align.threads = ThreadsOf(settings);
  align.read_size = ReadSizeOf(settings, align.threads);
  align.max_hunks = settings.most;
  align.stop_at_first_difference = settings.quiet;
  align.want_context = settings.rows && !settings.quiet;
  return align;
}

}  // namespace dumpdiff
