// A long random walk of keys, scroll codes, thumb releases and accepted
// jumps over files of many sizes. After every step the view must stay
// where the rows read only inside the loaded span: topLine and spanStart
// not negative, 0 <= topLine - spanStart <= 8,166 (so no read passes
// buffer index 130,976), and the span must hold what a load from
// spanStart reads. The seed is printed so that a failure can be re-run.
#include <stdio.h>

#include <algorithm>
#include <random>
#include <string>

#include "test_support.h"

namespace {

const int kStepsPerFile = 84000;  // twelve files: just over a million steps
const uint32_t kBaseSeed = 20240611;

class RandomWalk : public ::testing::TestWithParam<int64_t> {
 protected:
  void SetUp() override { test::ResetViewer(932); }
  void TearDown() override { host::SetRecording(true); }
  test::TempDir dir;
};

int32_t SpanBytesFrom(int64_t fileSize, int32_t spanStart) {
  const int64_t left = std::min<int64_t>(fileSize, INT64_C(2147483648)) - (int64_t)spanStart * 16;
  return (int32_t)std::clamp<int64_t>(left, 0, kSpanMaxBytes);
}

TEST_P(RandomWalk, KeepsTheViewInsideTheSpans) {
  const int64_t size = GetParam();
  const uint32_t seed = kBaseSeed ^ (uint32_t)(size * 2654435761u);
  printf("random walk over %lld bytes, seed %u\n", (long long)size, seed);
  RecordProperty("seed", std::to_string(seed));

  std::string path;
  if (size > 1000000) {
    path = dir.WriteSparse("main.bin", size);
    dir.Poke(path, size - 4096, test::PatternBytes(0, 4096));
    dir.Poke(path, 129920, test::PatternBytes(0, 4096));
  } else {
    path = dir.WritePattern("main.bin", size);
  }
  test::SetPath(viewerState.mainPath, path);
  test::SetPath(viewerState.comparePath, dir.WritePattern("compare.bin", 4096));
  viewerState.mainWindow = test::FakeWindow();
  viewerState.keptDC = test::FakeDC();
  QueryMainFileSize();
  ASSERT_EQ(viewerState.fileSize, size);
  ReloadSpans(0);
  host::SetRecording(false);
  host::ResetRecords();

  std::mt19937 random(seed);
  auto below = [&random](uint32_t n) { return (uint32_t)(random() % n); };
  const WPARAM otherKeys[] = {VK_HOME, VK_END, VK_SHIFT, 0x25, 0x27, 0x41, 0};
  const WPARAM otherCodes[] = {SB_PAGEUP, SB_PAGEDOWN, SB_THUMBTRACK, SB_TOP, SB_BOTTOM, SB_ENDSCROLL, 9};
  int jumps = 0, thumbs = 0;
  int32_t widest = 0;  // the largest topLine - spanStart met

  for (int step = 0; step < kStepsPerFile; ++step) {
    const uint32_t pick = below(1000);
    std::string what;
    if (pick < 280) {
      ScrollView(WM_KEYDOWN, VK_DOWN);
    } else if (pick < 480) {
      ScrollView(WM_KEYDOWN, VK_UP);
    } else if (pick < 630) {
      ScrollView(WM_KEYDOWN, VK_NEXT);
    } else if (pick < 730) {
      ScrollView(WM_KEYDOWN, VK_PRIOR);
    } else if (pick < 760) {
      ScrollView(WM_KEYDOWN, otherKeys[below(std::size(otherKeys))]);
    } else if (pick < 850) {
      ScrollView(WM_VSCROLL, SB_LINEDOWN);
    } else if (pick < 920) {
      ScrollView(WM_VSCROLL, SB_LINEUP);
    } else if (pick < 940) {
      ScrollView(WM_VSCROLL, otherCodes[below(std::size(otherCodes))] | ((WPARAM)below(101) << 16));
    } else if (pick < 975) {
      ++thumbs;
      ScrollView(WM_VSCROLL, SB_THUMBPOSITION | ((WPARAM)below(101) << 16));
    } else {
      ++jumps;
      // Often right at the ends of the file, else anywhere in it.
      const uint32_t end = (uint32_t)viewerState.fileSize;
      const uint32_t kind = below(4);
      viewerState.jumpAddress =
          kind == 0 ? end : kind == 1 ? end - std::min<uint32_t>(end, below(400)) : (uint32_t)(random() % ((uint64_t)end + 1));
      JumpToAddress();
    }

    const int32_t top = viewerState.topLine;
    const int32_t start = viewerState.spanStart;
    widest = std::max(widest, top - start);
    const bool ok = top >= 0 && start >= 0 && top - start >= 0 && top - start <= 8166 &&
                    (int64_t)top * 16 <= size && viewerState.spanBytes == SpanBytesFrom(size, start) &&
                    host::TextCallCount() == 360L * (step + 1) && host::messageBoxes.empty();
    if (!ok) {
      FAIL() << "seed " << seed << ", step " << step << " (pick " << pick << "): topLine " << top
             << ", spanStart " << start << ", spanBytes " << viewerState.spanBytes << " (a load reads "
             << SpanBytesFrom(size, start) << "), " << host::TextCallCount() << " text calls, "
             << host::messageBoxes.size() << " messages";
    }
  }
  printf("%d steps, %d thumb releases, %d jumps, widest topLine - spanStart %d\n", kStepsPerFile, thumbs,
         jumps, (int)widest);
}

INSTANTIATE_TEST_SUITE_P(FileSizes, RandomWalk,
                         ::testing::Values(INT64_C(0), 1, 15, 16, 17, 319, 320, 321, 131072, 131088, 200000,
                                           INT64_C(2147483647)),
                         [](const ::testing::TestParamInfo<int64_t>& info) {
                           return "Bytes" + std::to_string(info.param);
                         });

}  // namespace
