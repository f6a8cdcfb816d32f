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
#include "view_pair.h"
#include "scan/scan.h"
#include "shifts/align.h"
#include "view/session.h"

namespace dumpdiff {
namespace {

using dumpdiff_test::Edited;
using dumpdiff_test::HunkList;
using dumpdiff_test::Listed;
using dumpdiff_test::Of;
using dumpdiff_test::RunList;

void Walk(bool aligned) {
  std::mt19937 rng(aligned ? 7 : 8);
  std::string a(256 << 10, '\0');
  for (char& c : a) c = static_cast<char>(rng());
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

  ViewedFiles files;
  files.file[0] = first.get();
  files.file[1] = second.get();
  files.size[0] = a.size();
  files.size[1] = b.size();
  SessionOptions options;
  options.aligned = aligned;
  options.background.threads = 2;
  options.background.limits.most_differences = 16;
  options.background.limits.most_checkpoints = 8;
  options.background.limits.first_stride = 4096;
  options.background.ahead_columns = 4096;
  options.background.window = kSmallestWindow;
  Session session(files, options);
  dumpdiff_test::SessionWaiter waiter(session);
  session.Resize(80, 24);
  for (std::size_t k = 0; k < expected.size(); ++k) {
    session.Press(Key::next);
    ASSERT_TRUE(waiter.Until([&] { return !session.waiting(); })) << "the comparison stalled";
    ASSERT_TRUE(session.current()) << "next from difference " << k;
    ASSERT_EQ(Of(*session.current()), expected[k]) << "forward, difference " << k;
    ASSERT_EQ(session.current()->number, k);
  }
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
