// The one way from a front end's request to the cores' options: both cores
// take the same threads and reads for one request, and the view's limit
// holds whatever it is asked.
#include <gtest/gtest.h>

#include <algorithm>

#include "compare/read_size.h"
#include "settings/core_options.h"
#include "source/processors.h"

namespace dumpdiff_test {
namespace {

using dumpdiff::AlignOptions;
using dumpdiff::CompareSettings;
using dumpdiff::ScanOptions;

TEST(CoreOptionsTest, BothCoresTakeOneRequestAlike) {
  struct Case {
    const char* name;
    unsigned threads, most_threads;
    std::size_t read_size;
    unsigned want_threads;  // 0: one per usable processor, at most most_threads
  };
  const Case cases[] = {
      {"threads and reads as asked", 3, dumpdiff::kMostThreads, 4093, 3},
      {"one per processor, the read that follows the count", 0, dumpdiff::kMostThreads, 0, 0},
      {"a limit over many threads asked for", 64, 8, 0, 8},
      {"a limit over one per processor", 0, 8, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CompareSettings settings;
    settings.threads = c.threads;
    settings.most_threads = c.most_threads;
    settings.read_size = c.read_size;
    const unsigned threads =
        c.want_threads != 0 ? c.want_threads : std::min(dumpdiff::UsableProcessors(), c.most_threads);
    const ScanOptions scan = dumpdiff::ScanOptionsOf(settings);
    const AlignOptions align = dumpdiff::AlignOptionsOf(settings);
    EXPECT_EQ(scan.threads, threads);
    EXPECT_EQ(align.threads, threads);
    const std::size_t read = c.read_size != 0 ? c.read_size : dumpdiff::DefaultReadSize(threads);
    EXPECT_EQ(scan.chunk_size, read);
    EXPECT_EQ(align.read_size, read);
  }
}

TEST(CoreOptionsTest, QuietAsksOnlyWhetherTheFilesDifferAndDropsTheRows) {
  struct Case {
    bool quiet, rows;
    bool stop, want_rows;
  };
  const Case cases[] = {{false, false, false, false}, {false, true, false, true}, {true, true, true, false}};
  for (const Case& c : cases) {
    CompareSettings settings;
    settings.threads = 1;
    settings.quiet = c.quiet;
    settings.rows = c.rows;
    settings.most = 7;
    settings.window = 1 << 20;
    const ScanOptions scan = dumpdiff::ScanOptionsOf(settings);
    const AlignOptions align = dumpdiff::AlignOptionsOf(settings);
    EXPECT_EQ(scan.stop_at_first_difference, c.stop);
    EXPECT_EQ(align.stop_at_first_difference, c.stop);
    EXPECT_EQ(scan.want_rows, c.want_rows);
    EXPECT_EQ(align.want_context, c.want_rows);
    EXPECT_EQ(scan.max_runs, 7u);
    EXPECT_EQ(align.max_hunks, 7u);
    EXPECT_EQ(align.window, std::size_t{1} << 20);
  }
  // No look-ahead asked for: the aligner's own default.
  EXPECT_EQ(dumpdiff::AlignOptionsOf(CompareSettings{}).window, AlignOptions{}.window);
}

}  // namespace
}  // namespace dumpdiff_test
