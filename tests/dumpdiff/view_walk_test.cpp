// The view's next and previous difference against the core's own listing,
// with the view's memory bounds made tiny, so that every step back and
// many steps forward start the comparison again from a checkpoint, after
// the kept differences were dropped and the checkpoints thinned.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <regex>
#include <string>
#include <vector>

#include "memory_source.h"
#include "session_waiter.h"
#include "view_pair.h"
#include "scan/scan.h"
#include "shifts/align.h"
#include "view/screen.h"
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

// Runs of 1 to 1,000 differing bytes between 1 to 6,000 equal ones: a place
// a margin before a run often lies inside the runs before it. N from the
// end, with bounds that make each step back start again from a checkpoint,
// names each run on the status line with the listing's number and extent.
TEST(ViewWalk, StatusLineNamesEachRunSteppingBackFromTheEnd) {
  std::mt19937 rng(11);
  std::string a(1 << 20, '\0');
  for (char& c : a) c = static_cast<char>(rng());
  std::string b = a;
  for (std::size_t at = 1 + rng() % 6000; at < b.size();) {
    const std::size_t end = std::min(b.size(), at + 1 + rng() % 1000);
    for (; at < end; ++at) b[at] = static_cast<char>(a[at] ^ (1 + rng() % 255));
    at += 1 + rng() % 6000;
  }
  auto first = MemoryByteSource("a", a);
  auto second = MemoryByteSource("b", b);
  RunList sink;
  ASSERT_TRUE(Scan(*first, *second, ScanOptions{}, sink).ok());
  const std::vector<Listed>& expected = sink.list;
  ASSERT_GT(expected.size(), 200u);

  ViewedFiles files;
  files.file[0] = first.get();
  files.file[1] = second.get();
  files.size[0] = a.size();
  files.size[1] = b.size();
  SessionOptions options;
  options.background.threads = 2;
  options.background.limits.most_differences = 16;
  options.background.limits.most_checkpoints = 8;
  options.background.limits.first_stride = 4096;
  options.background.ahead_columns = 4096;
  Session session(files, options);
  dumpdiff_test::SessionWaiter waiter(session);
  constexpr int kWidth = 200;
  constexpr int kHeight = 30;
  session.Resize(kWidth, kHeight);
  auto status = [&] {
    Screen screen(kWidth, kHeight);
    session.Render(screen);
    return screen.Line(ChooseLayout(kWidth, kHeight, 8).status_y);
  };
  session.Press(Key::end);
  ASSERT_TRUE(waiter.Until([&] { return !session.waiting(); })) << "the comparison stalled";
  const std::regex named("run ([0-9]+)/([0-9]+)\\+? ([0-9a-f]+)-([0-9a-f]+) ([0-9]+)");
  for (std::size_t k = expected.size(); k-- > 0;) {
    session.Press(Key::previous);
    ASSERT_TRUE(waiter.Until([&] { return !session.waiting(); })) << "the comparison stalled";
    ASSERT_TRUE(session.current()) << "previous to run " << k + 1;
    ASSERT_EQ(Of(*session.current()), expected[k]) << "run " << k + 1;
    const std::string line = status();
    std::smatch m;
    ASSERT_TRUE(std::regex_search(line, m, named)) << line;
    EXPECT_EQ(std::stoull(m[1]), k + 1) << line;
    EXPECT_EQ(std::stoull(m[2]), expected.size()) << line;
    EXPECT_EQ(std::stoull(m[3], nullptr, 16), expected[k].first_offset) << line;
    EXPECT_EQ(std::stoull(m[4], nullptr, 16), expected[k].first_offset + expected[k].first_length - 1) << line;
    EXPECT_EQ(std::stoull(m[5]), expected[k].first_length) << line;
  }
}

}  // namespace
}  // namespace dumpdiff
