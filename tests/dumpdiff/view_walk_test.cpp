// The view's next and previous difference against the core's own listing,
// with the view's memory bounds made tiny, so that every step back and
// many steps forward start the comparison again from a checkpoint, after
// the kept differences were dropped and the checkpoints thinned.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "memory_source.h"
#include "session_waiter.h"
#include "scan/scan.h"
#include "shifts/align.h"
#include "view/session.h"

namespace dumpdiff {
namespace {

// One form for what the aligner, the scan and the session each report, so that a single ==
// compares them: where the difference starts and how long it is, in each file.
struct Listed {
  std::uint64_t first_offset, first_length, second_offset, second_length;
  bool operator==(const Listed& o) const {
    return first_offset == o.first_offset && first_length == o.first_length && second_offset == o.second_offset &&
           second_length == o.second_length;
  }
};

// Found by GoogleTest when an ASSERT_EQ fails, so the message reads like "5+4 5+0" (four bytes at
// 5 against none) instead of raw bytes.
std::ostream& operator<<(std::ostream& out, const Listed& l) {
  return out << l.first_offset << "+" << l.first_length << " " << l.second_offset << "+" << l.second_length;
}

class HunkList final : public HunkSink {
 public:
  void OnHunk(const Hunk& h, const HunkContext*, const HunkContext*) override {
    list.push_back({h.first_offset, h.first_length, h.second_offset, h.second_length});
  }
  std::vector<Listed> list;
};

class RunList final : public ScanSink {
 public:
  // A run's last offset is inclusive, hence the + 1: 5 to 7 is 3 bytes. Both files get the same
  // numbers, as a run lies at one offset in both.
  void OnRun(const Run& r) override { list.push_back({r.first, r.last - r.first + 1, r.first, r.last - r.first + 1}); }
  std::vector<Listed> list;
};

// FILE2 from FILE1 with `count` random edits of up to 40 bytes; with
// `same_length`, each replaces as many bytes as it removes.
std::string Edited(const std::string& a, int count, bool same_length, std::mt19937& rng) {
  std::string b;
  std::size_t at = 0;
  // Each edit has a slot of its own and starts in the slot's first half. For 262144 bytes and 120
  // edits a slot is 2184 bytes, so an edit ends by 1091 + 40, before the next slot. That keeps
  // `offset - at` below from wrapping; `step` must be at least 2 and leave room for 40 bytes.
  const std::size_t step = a.size() / static_cast<std::size_t>(count);
  for (int k = 0; k < count; ++k) {
    const std::size_t offset = static_cast<std::size_t>(k) * step + rng() % (step / 2);
    const std::size_t removed = same_length ? 1 + rng() % 40 : rng() % 3 == 0 ? 0 : rng() % 40;
    // When nothing is removed at least one byte is inserted, so no edit is empty.
    const std::size_t inserted = same_length ? removed : removed == 0 ? 1 + rng() % 40 : rng() % 40;
    b += a.substr(at, offset - at);
    // A random byte can equal the one it replaces, so the differences found need not number
    // exactly `count`.
    for (std::size_t i = 0; i < inserted; ++i) b += static_cast<char>(rng());
    at = offset + removed;
  }
  return b + a.substr(at);
}

Listed Of(const Difference& d) {
  return {d.hunk.first_offset, d.hunk.first_length, d.hunk.second_offset, d.hunk.second_length};
}

// Returns void because the ASSERT macros leave the function by a plain return.
void Walk(bool aligned) {
  std::mt19937 rng(aligned ? 7 : 8);
  std::string a(256 << 10, '\0');
  for (char& c : a) c = static_cast<char>(rng());
  // Same-offset mode gets edits that keep the length: one insertion would shift the random bytes
  // after it, and nearly all of them would differ.
  const std::string b = Edited(a, 120, !aligned, rng);
  auto first = MemoryByteSource("a", a);
  auto second = MemoryByteSource("b", b);

  std::vector<Listed> expected;
  if (aligned) {
    HunkList sink;
    ASSERT_TRUE(Align(*first, *second, AlignOptions{}, sink).ok());
    expected = sink.list;
  } else {
    RunList sink;
    ASSERT_TRUE(Scan(*first, *second, ScanOptions{}, sink).ok());
    expected = sink.list;
  }
  ASSERT_GT(expected.size(), 100u);
  ASSERT_LT(expected.size(), 200u);

  FilePair files;
  files.file[0] = first.get();
  files.file[1] = second.get();
  files.size[0] = a.size();
  files.size[1] = b.size();
  SessionOptions options;
  options.aligned = aligned;
  options.background.threads = 2;
  // Far fewer than the 100 and more differences asserted above, so the walk cannot be served from
  // the kept ones alone.
  options.background.limits.most_differences = 16;
  options.background.limits.most_checkpoints = 8;
  options.background.limits.first_stride = 4096;
  options.background.ahead_columns = 4096;
  options.background.window = kSmallestWindow;
  Session session(files, options);
  dumpdiff_test::SessionWaiter waiter(session);
  session.Resize(80, 24);
  for (std::size_t k = 0; k < expected.size(); ++k) {
    // The first press, with no current difference yet, must land on number 0.
    session.Press(Key::next);
    ASSERT_TRUE(waiter.Until([&] { return !session.waiting(); })) << "the comparison stalled";
    ASSERT_TRUE(session.current()) << "next from difference " << k;
    ASSERT_EQ(Of(*session.current()), expected[k]) << "forward, difference " << k;
    ASSERT_EQ(session.current()->number, k);
  }
  // The forward walk ended on the last difference, so the first step back expects the one before
  // it: with 3 differences, k is 1, then 0.
  for (std::size_t k = expected.size() - 1; k-- > 0;) {
    session.Press(Key::previous);
    ASSERT_TRUE(waiter.Until([&] { return !session.waiting(); })) << "the comparison stalled";
    ASSERT_TRUE(session.current()) << "previous to difference " << k;
    ASSERT_EQ(Of(*session.current()), expected[k]) << "backward, difference " << k;
  }
}

TEST(ViewWalk, AlignedMatchesTheAlignerWithTinyBounds) { Walk(true); }
TEST(ViewWalk, SameOffsetMatchesTheScanWithTinyBounds) { Walk(false); }

}  // namespace
}  // namespace dumpdiff
