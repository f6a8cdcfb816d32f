// Fuzzes dumpdiff's comparison core. The input chooses the options (chunk
// size, threads, merge gap, run limit, rows, which sources are streams, -s) and
// the two files: the second one either its own bytes or the first one with
// changed stretches, cut or lengthened. Every result is checked against the
// byte-by-byte reference.
#include <fuzzer/FuzzedDataProvider.h>

#include <memory>
#include <string>

#include "dumpdiff_fuzz_check.h"
#include "reference.h"
#include "scan/scan.h"
#include "test_sources.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider in(data, size);
  dumpdiff::ScanOptions options;
  options.chunk_size = in.ConsumeIntegralInRange<size_t>(1, 96);
  // Mostly a few threads; the last ones are more than most inputs have
  // chunks, which the claims and the slots must take in their stride.
  static const unsigned kThreadCounts[] = {1, 2, 3, 4, 6, 8, 16, 64};
  options.threads = kThreadCounts[in.ConsumeIntegralInRange<unsigned>(0, 7)];
  options.merge_gap = in.ConsumeBool() ? in.ConsumeIntegralInRange<uint64_t>(0, 40) : 0;
  options.max_runs = in.ConsumeBool() ? in.ConsumeIntegralInRange<uint64_t>(0, 8) : 0;
  options.want_rows = in.ConsumeBool();
  // Bits 0 and 1: which sources are streams; bit 2: only whether they
  // differ (-s).
  const int streams = in.ConsumeIntegralInRange<int>(0, 7);
  options.stop_at_first_difference = streams & 4;
  const bool own_bytes = in.ConsumeBool();

  std::string first = in.ConsumeRandomLengthString(4096);
  std::string second;
  if (own_bytes) {
    second = in.ConsumeRemainingBytesAsString();
  } else {
    second = first;
    while (in.remaining_bytes() >= 3) {
      const size_t at = in.ConsumeIntegralInRange<size_t>(0, second.size() + 64);
      const size_t length = in.ConsumeIntegralInRange<size_t>(0, 48);
      const char flip = static_cast<char>(in.ConsumeIntegralInRange<int>(1, 255));
      if (at > second.size()) {
        second.append(length, flip);  // longer
      } else if (length == 0) {
        second.resize(at);  // cut here
      } else {
        for (size_t i = at; i < at + length && i < second.size(); ++i) second[i] ^= flip;
      }
    }
  }

  auto a = dumpdiff_test::Source("a", first, streams & 1);
  auto b = dumpdiff_test::Source("b", second, streams & 2);
  dumpdiff_test::CollectingSink sink;
  auto outcome = dumpdiff::Scan(*a, *b, options, sink);
  CHECK(outcome.ok(), outcome.ok() ? "" : dumpdiff::DescribeFault(outcome.fault()));
  const dumpdiff_test::Expected expected =
      dumpdiff_test::ReferenceCompare(first, second, options.merge_gap, options.max_runs);

  const dumpdiff::ScanSummary& summary = outcome.value();
  if (options.stop_at_first_difference) {
    // Nothing of the common part is handed over; a stream's tail may be.
    for (const dumpdiff::Run& run : sink.runs) CHECK(run.only_in != 0, dumpdiff_test::Describe(run));
    CHECK(sink.rows.empty(), "");
    CHECK(summary.differ == expected.differ, "");
    CHECK(expected.differ || !summary.stopped, "");
    return 0;
  }
  CHECK(sink.runs.size() == expected.runs.size(), std::to_string(sink.runs.size()));
  for (size_t i = 0; i < sink.runs.size(); ++i) {
    CHECK(dumpdiff_test::SameRun(sink.runs[i], expected.runs[i]), dumpdiff_test::Describe(sink.runs[i]));
  }
  if (options.want_rows) {
    CHECK(sink.rows.size() == expected.rows.size(), std::to_string(sink.rows.size()));
    for (size_t i = 0; i < sink.rows.size(); ++i) {
      CHECK(dumpdiff_test::SameRow(sink.rows[i], expected.rows[i]), dumpdiff_test::Describe(sink.rows[i]));
    }
  } else {
    CHECK(sink.rows.empty(), "");
  }
  CHECK(summary.runs == expected.runs.size(), "");
  CHECK(summary.differing_bytes == expected.differing_bytes, "");
  CHECK(summary.differ == expected.differ, "");
  CHECK(summary.stopped == expected.stopped, "");
  CHECK(!sink.progress_went_back, "");
  return 0;
}
