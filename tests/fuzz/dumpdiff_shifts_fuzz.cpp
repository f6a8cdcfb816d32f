// Fuzzes dumpdiff's shift-following comparison. The input chooses the
// options (read size, threads, hunk limit, rows, which sources are streams) and the
// two files: the second one either its own bytes or the first one with
// bytes inserted, deleted and replaced; or, when the first file given is
// shorter than 16 bytes, a generated pair like two builds of one program
// (a word changed every 16 to 256 bytes over up to 256 KiB, with or without
// bytes inserted and deleted among them). Every result goes through the
// checker: the hunks tile both files and make FILE1 into FILE2.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "shifts/align.h"
#include "shifts/neighbour_join.h"
#include "shifts/shape.h"
#include "dense_pairs.h"
#include "dumpdiff_fuzz_check.h"
#include "hunk_checker.h"
#include "test_sources.h"

namespace {

// Collects the hunks and checks each one's lines against the file.
class CheckingSink final : public dumpdiff::HunkSink {
 public:
  CheckingSink(const std::string& first, const std::string& second) : files_{&first, &second} {}
  void OnHunk(const dumpdiff::Hunk& hunk, const dumpdiff::HunkContext* first,
              const dumpdiff::HunkContext* second) override {
    hunks.push_back(hunk);
    const dumpdiff::HunkContext* contexts[2] = {first, second};
    const std::uint64_t offsets[2] = {hunk.first_offset, hunk.second_offset};
    for (int s = 0; s < 2; ++s) {
      const dumpdiff::HunkContext* context = contexts[s];
      if (context == nullptr) continue;
      const std::string& file = *files_[s];
      CHECK(context->line_offset % 16 == 0, "");
      CHECK(context->line_offset <= offsets[s], "");
      CHECK(offsets[s] - context->line_offset < 16 || offsets[s] == file.size(), "");
      const std::size_t held = std::min<std::size_t>(sizeof context->bytes, file.size() - context->line_offset);
      CHECK(context->count == held, std::to_string(context->count));
      CHECK(std::memcmp(context->bytes, file.data() + context->line_offset, held) == 0, "");
    }
  }
  std::vector<dumpdiff::Hunk> hunks;

 private:
  const std::string* files_[2];
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider in(data, size);
  dumpdiff::AlignOptions options;
  options.window = dumpdiff::kSmallestWindow;
  options.read_size = in.ConsumeIntegralInRange<size_t>(1, 96);
  options.threads = in.ConsumeIntegralInRange<unsigned>(1, 3);
  options.max_hunks = in.ConsumeBool() ? in.ConsumeIntegralInRange<uint64_t>(0, 8) : 0;
  options.want_context = in.ConsumeBool();
  const int streams = in.ConsumeIntegralInRange<int>(0, 3);
  const bool own_bytes = in.ConsumeBool();

  std::string first = in.ConsumeRandomLengthString(4096);
  std::string second;
  if (!own_bytes && first.size() < 16) {
    const std::size_t length = in.ConsumeIntegralInRange<std::size_t>(4096, 256 * 1024);
    const bool repetitive = in.ConsumeBool();
    const unsigned indel_every = in.ConsumeIntegralInRange<unsigned>(0, 64);
    dumpdiff_test::DensePair pair =
        dumpdiff_test::MakeDensePair(in.ConsumeIntegral<std::uint64_t>(), length, repetitive, indel_every);
    first = std::move(pair.first);
    second = std::move(pair.second);
  } else if (own_bytes) {
    second = in.ConsumeRemainingBytesAsString();
  } else {
    second = first;
    while (in.remaining_bytes() >= 4) {
      const size_t at = in.ConsumeIntegralInRange<size_t>(0, second.size());
      const size_t removed = std::min(in.ConsumeIntegralInRange<size_t>(0, 64), second.size() - at);
      const size_t inserted = in.ConsumeIntegralInRange<size_t>(0, 64);
      // New bytes: a repeated value, or a copy of bytes from elsewhere in
      // the file (a moved or repeated block).
      std::string block;
      if (in.ConsumeBool() || second.empty()) {
        block.assign(inserted, static_cast<char>(in.ConsumeIntegral<uint8_t>()));
      } else {
        const size_t from = in.ConsumeIntegralInRange<size_t>(0, second.size() - 1);
        block = second.substr(from, inserted);
      }
      second.replace(at, removed, block);
    }
  }

  if (const char* dump = std::getenv("FUZZ_DUMP")) {
    // The pair as files, to run the program on them.
    for (int s = 0; s < 2; ++s) {
      std::FILE* f = std::fopen((std::string(dump) + (s == 0 ? ".1" : ".2")).c_str(), "wb");
      const std::string& bytes = s == 0 ? first : second;
      std::fwrite(bytes.data(), 1, bytes.size(), f);
      std::fclose(f);
    }
  }
  auto a = dumpdiff_test::Source("a", first, streams & 1);
  auto b = dumpdiff_test::Source("b", second, streams & 2);
  CheckingSink sink(first, second);
  auto outcome = dumpdiff::Align(*a, *b, options, sink);
  CHECK(outcome.ok(), outcome.ok() ? "" : dumpdiff::DescribeFault(outcome.fault()));
  const dumpdiff::AlignSummary& summary = outcome.value();
  const std::string problem = dumpdiff_test::CheckHunks(first, second, sink.hunks, !summary.stopped);
  CHECK(problem.empty(), problem + ": " + dumpdiff_test::DescribeHunks(sink.hunks));
  CHECK(summary.differ == (first != second), "");
  CHECK(summary.stopped == (options.max_hunks != 0 && sink.hunks.size() == options.max_hunks &&
                            summary.differ),
        "");
  std::uint64_t counts[3] = {0, 0, 0}, changed[2] = {0, 0}, inserted = 0, deleted = 0;
  for (const dumpdiff::Hunk& h : sink.hunks) {
    ++counts[static_cast<int>(h.kind())];
    if (h.kind() == dumpdiff::HunkKind::changed) changed[0] += h.first_length, changed[1] += h.second_length;
    if (h.kind() == dumpdiff::HunkKind::inserted) inserted += h.second_length;
    if (h.kind() == dumpdiff::HunkKind::deleted) deleted += h.first_length;
  }
  // No two neighbours cost less as one changed hunk (unless more hunks
  // waited than the joiner holds).
  if (sink.hunks.size() <= dumpdiff::kMostHeldHunks) {
    for (std::size_t k = 1; k < sink.hunks.size(); ++k) {
      CHECK(!dumpdiff::JoinIsCheaper(sink.hunks[k - 1], sink.hunks[k]),
            "neighbours cheaper joined: " + dumpdiff_test::DescribeHunks({sink.hunks[k - 1], sink.hunks[k]}));
    }
  }
  CHECK(std::equal(counts, counts + 3, summary.hunks), "");
  CHECK(changed[0] == summary.changed_first_bytes && changed[1] == summary.changed_second_bytes, "");
  CHECK(inserted == summary.inserted_bytes && deleted == summary.deleted_bytes, "");
  if (!summary.stopped) {
    CHECK(summary.matched_bytes == first.size() - changed[0] - deleted, "");
    CHECK(summary.first_size == first.size() && summary.second_size == second.size(), "");
  }
  // The same list and summary on one thread, which judges no dense stretch
  // ahead of the driver.
  if (options.threads > 1) {
    dumpdiff::AlignOptions alone = options;
    alone.threads = 1;
    auto a1 = dumpdiff_test::Source("a", first, streams & 1);
    auto b1 = dumpdiff_test::Source("b", second, streams & 2);
    CheckingSink sink1(first, second);
    auto outcome1 = dumpdiff::Align(*a1, *b1, alone, sink1);
    CHECK(outcome1.ok(), "");
    CHECK(sink1.hunks == sink.hunks, "another list on one thread: " + dumpdiff_test::DescribeHunks(sink1.hunks));
    CHECK(outcome1.value().matched_bytes == summary.matched_bytes, "");
  }
  // The same list with one of the two a stream as from files (both
  // streams may differ: past their windows neither holds a long run's
  // start, see the tie's check).
  if (streams == 1 || streams == 2) {
    auto a0 = dumpdiff_test::Source("a", first, false);
    auto b0 = dumpdiff_test::Source("b", second, false);
    CheckingSink sink0(first, second);
    auto outcome0 = dumpdiff::Align(*a0, *b0, options, sink0);
    CHECK(outcome0.ok(), "");
    CHECK(sink0.hunks == sink.hunks, "another list from files: " + dumpdiff_test::DescribeHunks(sink0.hunks));
  }
  return 0;
}
