// The search for the next and the previous difference (F6, Shift+F6):
// the engine's search over real files, checked against the offsets where
// the files were made to differ and, where the comparison file has fewer
// bytes, against what the rows themselves draw green once each line is
// placed at the top; and the keys through ScrollView, with the beep, the
// timer, the wait cursor and Esc.
#include <string.h>

#include <algorithm>
#include <string>
#include <vector>

#include "../../engine/difference_search.h"
#include "../../engine/jump_placement.h"
#include "test_support.h"

namespace {

using test::PatternBytes;

const int64_t kNone = -1;
const int64_t k2GiB = INT64_C(2147483648);

// The viewer's state when a search begins, for the reference to start
// from again at every line it tries.
ViewerState savedState;

class DifferenceSearchTest : public ::testing::Test {
 protected:
  void SetUp() override { test::ResetViewer(); }

  // Starts the viewer on two files as start-up does: both spans loaded
  // from line 0.
  void Open(const std::string& mainPath, const std::string& comparePath) {
    test::ResetViewer();
    test::SetPath(viewerState.mainPath, mainPath);
    test::SetPath(viewerState.comparePath, comparePath);
    viewerState.mainWindow = test::FakeWindow();
    viewerState.keptDC = test::FakeDC();
    QueryMainFileSize();
    ReloadSpans(0);
    host::ResetRecords();
  }
  void OpenBytes(const std::vector<BYTE>& main, const std::vector<BYTE>& compare) {
    Open(dir.Write("main.bin", main), dir.Write("compare.bin", compare));
  }

  // A whole search from `topLine`, slice by slice; the offset found or
  // kNone. Counts the slices it took.
  int64_t Search(int32_t topLine, int32_t direction) {
    viewerState.topLine = topLine;
    BeginDifferenceSearch(direction);
    int64_t found = kNone;
    SearchOutcome outcome = kSearchGoesOn;
    slices_ = 0;
    while (outcome == kSearchGoesOn && slices_ < 100000) {
      outcome = SearchSomeMore(&found);
      ++slices_;
    }
    viewerState.searchDirection = 0;
    EXPECT_NE(outcome, kSearchGoesOn);
    return outcome == kSearchFound ? found : kNone;
  }

  // The reference: from the state as it is, each line in turn after (or
  // before) `topLine` is placed at the top as the address dialog's jump
  // places it, and the first row's hex cells are looked at. The first
  // green cell of a byte of the main file is the difference.
  //
  // Between lines only what a reload can have changed is put back: the
  // positions and the first bytes of the buffers, as many as the larger
  // file holds (a load writes no more than that).
  int64_t SearchByRows(int32_t topLine, int32_t direction, int64_t mainSize,
                       int64_t largerSize = 0) {
    savedState = viewerState;
    const size_t touched = (size_t)std::min<int64_t>(
        kSpanBufferBytes, std::max(mainSize, largerSize) + kLineBytes);
    auto restore = [&] {
      viewerState.topLine = savedState.topLine;
      viewerState.spanStart = savedState.spanStart;
      viewerState.spanBytes = savedState.spanBytes;
      memcpy(viewerState.mainBuffer, savedState.mainBuffer, touched);
      memcpy(viewerState.compareBuffer, savedState.compareBuffer, touched);
    };
    const int64_t shownEnd = mainSize < k2GiB ? mainSize : k2GiB;
    const int64_t lastLine = (shownEnd - 1) / 16;
    int64_t found = kNone;
    for (int64_t line = topLine + direction; found == kNone && line >= 0 && line <= lastLine;
         line += direction) {
      restore();
      viewerState.jumpAddress = (uint32_t)(line * 16);
      JumpToAddress();
      const std::vector<test::Row> rows = test::FrameRows();
      if (rows.size() != 20u) break;
      for (int k = 0; k < 16; ++k) {
        const int i = direction > 0 ? k : 15 - k;
        const int64_t offset = line * 16 + i;
        if (offset < shownEnd && rows[0].hexColor[i] == kDifferenceColor) {
          found = offset;
          break;
        }
      }
      host::ResetRecords();
    }
    restore();
    return found;
  }

  test::TempDir dir;
  int slices_ = 0;
};

std::vector<BYTE> With(std::vector<BYTE> bytes, const std::vector<int64_t>& changed) {
  for (int64_t offset : changed) bytes[(size_t)offset] ^= 0x5A;
  return bytes;
}

struct Case {
  const char* what;
  int64_t size;
  std::vector<int64_t> changed;  // offsets where the comparison file differs
  int32_t topLine;
  int32_t direction;
  int64_t expected;
};

// Pairs of the same length: the differences are exactly the changed
// offsets.
TEST_F(DifferenceSearchTest, FindsTheChangedBytesOfPairsOfTheSameLength) {
  const int64_t kBlock = kSearchBlockBytes;
  const Case cases[] = {
      {"first byte, forward from line 0: not after the top line", 4000, {0}, 0, 1, kNone},
      {"first byte, backward from line 1", 4000, {0}, 1, -1, 0},
      {"first byte, backward from line 0", 4000, {0}, 0, -1, kNone},
      {"last byte, forward", 4001, {4000}, 0, 1, 4000},
      {"last byte, backward from its own line", 4001, {4000}, 250, -1, kNone},
      {"last byte, backward from the line after the file", 4001, {4000}, 251, -1, 4000},
      {"last byte, forward from its own line", 4001, {4000}, 250, 1, kNone},
      {"line edge, forward from 0", 4000, {1599, 1600}, 0, 1, 1599},
      {"line edge, forward from the first one's line", 4000, {1599, 1600}, 99, 1, 1600},
      {"line edge, backward from the second one's line", 4000, {1599, 1600}, 100, -1, 1599},
      {"line edge, backward from the line after", 4000, {1599, 1600}, 101, -1, 1600},
      {"span edge, forward from 0", 300000, {131087, 131088}, 0, 1, 131087},
      {"span edge, forward from the line of 131,087", 300000, {131087, 131088}, 8192, 1, 131088},
      {"span edge, backward from the line of 131,088", 300000, {131087, 131088}, 8193, -1, 131087},
      {"span edge, backward from far after it", 300000, {131087, 131088}, 18000, -1, 131088},
      {"block's last byte (blocks start at line 1)", 2200000, {16 + kBlock - 1, 16 + kBlock},
       0, 1, 16 + kBlock - 1},
      {"next block's first byte", 2200000, {16 + kBlock}, 0, 1, 16 + kBlock},
      {"backward block's first byte", 2200000, {137000 * 16 - kBlock}, 137000, -1,
       137000 * 16 - kBlock},
      {"backward, one block further back", 2200000, {137000 * 16 - kBlock - 1}, 137000, -1,
       137000 * 16 - kBlock - 1},
      {"none at all, forward", 2200000, {}, 0, 1, kNone},
      {"none at all, backward from past the end", 2200000, {}, 137500, -1, kNone},
      {"a far one, forward from the middle", 2200000, {5, 2199999}, 70000, 1, 2199999},
      {"a far one, backward from the end", 2200000, {5, 2199999}, 137499, -1, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<BYTE> main = PatternBytes(0, (size_t)c.size);
    OpenBytes(main, With(main, c.changed));
    EXPECT_EQ(Search(c.topLine, c.direction), c.expected);
  }
}

// A slice that the clock cuts after each block finds the same bytes.
TEST_F(DifferenceSearchTest, SlicesOfOneBlockFindTheSameBytes) {
  const std::vector<BYTE> main = PatternBytes(0, 3500000);
  OpenBytes(main, With(main, {3000000}));
  host::SetTickStep(kSearchSliceMs);
  EXPECT_EQ(Search(0, kSearchForward), 3000000);
  EXPECT_EQ(slices_, 3);  // blocks from 16, 16 + 1 MiB and 16 + 2 MiB
  EXPECT_EQ(Search(200000, kSearchBackward), 3000000);
  EXPECT_EQ(slices_, 1);
  EXPECT_EQ(Search(0, kSearchBackward), kNone);
  EXPECT_EQ(Search(218749, kSearchForward), kNone);
}

// Where the comparison file has no byte, the rows compare with whatever
// the comparison buffer holds at that index after the placing reload: the
// search must find exactly what they draw green.
TEST_F(DifferenceSearchTest, PastTheComparisonFilesEndItFindsWhatTheRowsDrawGreen) {
  const std::vector<BYTE> main = PatternBytes(0, 5000);
  const std::vector<BYTE> shorter(main.begin(), main.begin() + 3000);

  struct Pair {
    const char* what;
    std::vector<BYTE> main;
    std::vector<BYTE> compare;  // empty: the comparison file is missing
  };
  // A main file that goes on past a 3,000-byte comparison file with the
  // bytes that the buffer holds where its lines' rows read them, but for
  // one byte; and one that goes on with zeros past a 100-byte one.
  std::vector<BYTE> tailLikeTheBuffer = shorter;
  for (int64_t o = 3000; o < 5000; ++o) tailLikeTheBuffer.push_back(shorter[2560 + o % 16]);
  std::vector<BYTE> oneByteOff = tailLikeTheBuffer;
  oneByteOff[4321] ^= 1;
  std::vector<BYTE> zerosAfter100 = PatternBytes(0, 100);
  zerosAfter100.resize(4000, 0);
  std::vector<BYTE> oneNonZero = zerosAfter100;
  oneNonZero[3333] = 7;
  const Pair pairs[] = {
      {"comparison file shorter", main, shorter},
      {"comparison file longer", PatternBytes(0, 3000), main},
      {"tail as the buffer holds it", tailLikeTheBuffer, shorter},
      {"tail as the buffer holds it but one byte", oneByteOff, shorter},
      {"zeros past a 100-byte file", zerosAfter100, PatternBytes(0, 100)},
      {"one byte not zero past a 100-byte file", oneNonZero, PatternBytes(0, 100)},
      {"comparison file missing", main, {}},
  };
  for (const Pair& pair : pairs) {
    SCOPED_TRACE(pair.what);
    const std::string compare =
        pair.compare.empty() ? dir.Path("missing.bin") : dir.Write("compare.bin", pair.compare);
    Open(dir.Write("main.bin", pair.main), compare);
    const int64_t size = (int64_t)pair.main.size();
    const int32_t lastLine = (int32_t)((size - 1) / 16);
    for (int32_t top : {0, 150, 200, lastLine + 1}) {
      for (int32_t direction : {kSearchForward, kSearchBackward}) {
        SCOPED_TRACE("from line " + std::to_string(top) + ", direction " +
                     std::to_string(direction));
        EXPECT_EQ(Search(top, direction),
                  SearchByRows(top, direction, size, (int64_t)pair.compare.size()));
      }
    }
  }
  // The cases that the reference agrees on, by name.
  Open(dir.Write("main.bin", tailLikeTheBuffer), dir.Write("compare.bin", shorter));
  EXPECT_EQ(Search(0, kSearchForward), kNone);
  Open(dir.Write("main.bin", oneByteOff), dir.Write("compare.bin", shorter));
  EXPECT_EQ(Search(0, kSearchForward), 4321);
  Open(dir.Write("main.bin", oneNonZero), dir.Write("compare.bin", PatternBytes(0, 100)));
  EXPECT_EQ(Search(0, kSearchForward), 3333);
  EXPECT_EQ(Search(249, kSearchBackward), 3333);
}

// After the spans have been far into the main file, past the end of the
// comparison file, the buffer holds what the earlier loads left there.
TEST_F(DifferenceSearchTest, ABufferLeftByEarlierLoadsIsComparedAsTheRowsCompareIt) {
  const std::vector<BYTE> main = PatternBytes(0, 300000);
  Open(dir.Write("main.bin", main),
       dir.Write("compare.bin", std::vector<BYTE>(main.begin(), main.begin() + 150000)));
  viewerState.jumpAddress = 192000;
  JumpToAddress();
  host::ResetRecords();
  for (int32_t direction : {kSearchForward, kSearchBackward}) {
    EXPECT_EQ(Search(12000, direction), SearchByRows(12000, direction, 300000, 150000));
  }
}

// Only the main file's first 2 GiB are shown, and only they are searched.
TEST_F(DifferenceSearchTest, AMainFilePast2GiBIsSearchedInItsFirst2GiBOnly) {
  const std::string mainPath = dir.WriteSparse("big.bin", k2GiB + 64);
  const std::string comparePath = dir.WriteSparse("other.bin", k2GiB + 64);
  dir.Poke(mainPath, k2GiB + 5, {0x41});
  Open(mainPath, comparePath);
  const int32_t lastLine = (int32_t)((k2GiB - 1) / 16);
  EXPECT_EQ(Search(lastLine - 512, kSearchForward), kNone);

  dir.Poke(mainPath, k2GiB - 1, {0x42});
  EXPECT_EQ(Search(lastLine - 512, kSearchForward), k2GiB - 1);
  EXPECT_EQ(Search(lastLine, kSearchForward), kNone) << "2^31 - 1 is on the top line";

  dir.Poke(mainPath, k2GiB - 20, {0x43});
  EXPECT_EQ(Search(lastLine, kSearchBackward), k2GiB - 20);
}

// A read error ends the main file's bytes where the read stops; a
// comparison file that cannot be read holds no bytes.
TEST_F(DifferenceSearchTest, ReadErrorsEndTheSearchWithoutAMessage) {
  const std::vector<BYTE> main = PatternBytes(0, 4000);
  Open(dir.Path(""), dir.Write("compare.bin", main));  // a directory: reads fail
  EXPECT_EQ(Search(0, kSearchForward), kNone);
  EXPECT_EQ(Search(100, kSearchBackward), kNone);
  Open(dir.Write("main.bin", main), dir.Path(""));
  EXPECT_EQ(Search(0, kSearchForward), SearchByRows(0, kSearchForward, 4000));
  EXPECT_EQ(Search(0, kSearchForward), 16) << "the buffer holds zeros past line 0";
  Open(dir.Path("missing.bin"), dir.Write("compare.bin", main));
  EXPECT_EQ(Search(0, kSearchForward), kNone);
  EXPECT_TRUE(host::messageBoxes.empty());
}

// Both forms of the comparison, with blocks longer than one SSE2 step and
// one memcmp piece, differing at every place.
TEST(DifferenceSearchLoop, FindsTheFirstAndTheLastDifferingByteAtEveryPlace) {
  struct Form {
    const char* name;
    size_t (*first)(const BYTE*, const BYTE*, size_t);
    size_t (*last)(const BYTE*, const BYTE*, size_t);
  };
  const Form forms[] = {{"SSE2 where there is SSE2", FirstDifference, LastDifference},
                        {"memcmp pieces", FirstDifferenceByPieces, LastDifferenceByPieces}};
  std::vector<BYTE> a(9000), b(9000);
  for (size_t i = 0; i < a.size(); ++i) a[i] = b[i] = (BYTE)(i * 7);
  for (const Form& form : forms) {
    SCOPED_TRACE(form.name);
    EXPECT_EQ(form.first(a.data(), b.data(), a.size()), a.size());
    EXPECT_EQ(form.last(a.data(), b.data(), a.size()), a.size());
    EXPECT_EQ(form.first(a.data(), b.data(), 0), 0u);
    EXPECT_EQ(form.last(a.data(), b.data(), 0), 0u);
    for (size_t i = 0; i < a.size(); i += (i < 300 || i > 8700) ? 1 : 61) {
      for (size_t j : {i, i + 1, i + 63, i + 64, i + 4095, i + 4096, a.size() - 1}) {
        if (j >= a.size() || j < i) continue;
        std::vector<BYTE> c = b;
        c[i] ^= 0x80;
        c[j] ^= 0x01;
        ASSERT_EQ(form.first(a.data(), c.data(), a.size()), i) << i << ", " << j;
        ASSERT_EQ(form.last(a.data(), c.data(), a.size()), j) << i << ", " << j;
        ASSERT_EQ(form.first(a.data(), c.data(), i), i) << "only the first " << i;
        ASSERT_EQ(form.last(a.data(), c.data(), i), i) << "only the first " << i;
      }
    }
  }
}

// The keys through ScrollView.
class DifferenceKeysTest : public DifferenceSearchTest {
 protected:
  void Key(WPARAM key, bool shift = false) {
    host::ResetRecords();
    host::SetShiftDown(shift);
    ScrollView(WM_KEYDOWN, key);
    host::SetShiftDown(false);
  }
  size_t Draws() const { return host::textCalls.size() / 360; }
};

TEST_F(DifferenceKeysTest, F6AndShiftF6PlaceTheLineAsTheJumpDoesAndLeaveTheThumb) {
  const std::vector<BYTE> main = PatternBytes(0, 400000);
  OpenBytes(main, With(main, {40, 3000, 250007, 399999}));
  const struct {
    bool shift;
    int32_t line;
  } steps[] = {{false, 2},     {false, 187}, {false, 15625}, {false, 24999},
               {true, 15625}, {true, 187},  {true, 2},      {false, 187}};
  for (const auto& step : steps) {
    SCOPED_TRACE((step.shift ? "Shift+F6 to line " : "F6 to line ") + std::to_string(step.line));
    Key(VK_F6, step.shift);
    EXPECT_EQ(viewerState.topLine, step.line);
    EXPECT_EQ(viewerState.spanStart, SpanStartOfJump(step.line));
    EXPECT_EQ(viewerState.searchDirection, 0);
    EXPECT_TRUE(host::scrollPositions.empty()) << "the thumb stays, as after a jump";
    EXPECT_TRUE(host::beeps.empty());
    EXPECT_TRUE(host::timerCalls.empty()) << "done in the first slice";
    const std::vector<test::Row> rows = test::FrameRows();
    ASSERT_EQ(rows.size(), 20u);
    EXPECT_EQ(rows[0].address, test::Address((uint32_t)step.line * 16));
    int green = 0;
    for (int i = 0; i < 16; ++i) green += rows[0].hexColor[i] == kDifferenceColor;
    EXPECT_EQ(green, 1);
  }
  // Nothing past the last one, nor before the first one.
  Key(VK_F6);
  Key(VK_F6);
  EXPECT_EQ(viewerState.topLine, 24999);
  Key(VK_F6);
  EXPECT_EQ(viewerState.topLine, 24999);
  EXPECT_EQ(host::beeps.size(), 1u);
  const ViewerState atTheLast = viewerState;

  // The jump from the address dialog places a line the same way.
  viewerState.jumpAddress = 40;
  JumpToAddress();
  Key(VK_F6, true);
  EXPECT_EQ(viewerState.topLine, 2);
  EXPECT_EQ(host::beeps.size(), 1u);
  viewerState.jumpAddress = 399999;
  JumpToAddress();
  EXPECT_EQ(viewerState.topLine, atTheLast.topLine);
  EXPECT_EQ(viewerState.spanStart, atTheLast.spanStart);
}

TEST_F(DifferenceKeysTest, NoneFoundBeepsAndTheViewStays) {
  const std::vector<BYTE> main = PatternBytes(0, 4000);
  OpenBytes(main, With(main, {100}));
  viewerState.topLine = 6;
  for (bool shift : {false, true}) {
    Key(VK_F6, shift);
    EXPECT_EQ(viewerState.topLine, 6);
    EXPECT_EQ(viewerState.spanStart, 0);
    ASSERT_EQ(host::beeps.size(), 1u);
    EXPECT_EQ(host::beeps[0], MB_OK);
    EXPECT_EQ(Draws(), 1u) << "redrawn as after any key";
    EXPECT_EQ(test::FrameRows()[0].address, test::Address(6 * 16));
  }
  viewerState.topLine = 7;
  Key(VK_F6, true);
  EXPECT_EQ(viewerState.topLine, 6);
  EXPECT_TRUE(host::beeps.empty());
}

TEST_F(DifferenceKeysTest, F6GoesThroughTheSpanChecksFirst) {
  const std::vector<BYTE> main = PatternBytes(0, 200000);
  Open(dir.Write("main.bin", main), dir.Path("missing.bin"));
  viewerState.topLine = 8147;
  Key(VK_F6);  // the comparison buffer is zeros: the next line differs
  ASSERT_EQ(host::messageBoxes.size(), 2u) << "the span checks' reload, then the jump's";
  EXPECT_EQ(viewerState.topLine, 8148);
  EXPECT_EQ(viewerState.spanStart, 8148 - 160);
}

TEST_F(DifferenceKeysTest, ALongSearchGoesOnByTheTimerUnderTheWaitCursorAndEscCancelsIt) {
  const std::vector<BYTE> main = PatternBytes(0, 3500000);
  OpenBytes(main, With(main, {3400000}));
  host::SetTickStep(kSearchSliceMs);  // every slice reads one block
  host::currentCursor = host::ArrowCursor();

  Key(VK_F6);
  EXPECT_EQ(viewerState.searchDirection, kSearchForward);
  ASSERT_EQ(host::timerCalls.size(), 1u);
  EXPECT_TRUE(host::timerCalls[0].set);
  EXPECT_EQ(host::timerCalls[0].window, test::FakeWindow());
  EXPECT_EQ(host::timerCalls[0].id, (UINT_PTR)kSearchTimerId);
  EXPECT_EQ(host::currentCursor, host::WaitCursor());
  EXPECT_EQ(Draws(), 1u) << "the rows as the span checks left them";

  // Other keys and scroll messages wait; Esc cancels, and the view stays.
  Key(VK_DOWN);
  ScrollView(WM_VSCROLL, SB_LINEDOWN);
  Key(VK_F6);
  EXPECT_EQ(Draws(), 0u);
  EXPECT_EQ(viewerState.topLine, 0);
  EXPECT_EQ(viewerState.searchDirection, kSearchForward);
  Key(VK_ESCAPE);
  EXPECT_EQ(viewerState.searchDirection, 0);
  ASSERT_EQ(host::timerCalls.size(), 1u);
  EXPECT_FALSE(host::timerCalls[0].set);
  EXPECT_EQ(host::currentCursor, host::ArrowCursor());
  EXPECT_EQ(viewerState.topLine, 0);
  EXPECT_EQ(Draws(), 0u);
  EXPECT_TRUE(host::beeps.empty());
  ContinueDifferenceSearch();  // a timer message still in the queue
  EXPECT_EQ(Draws(), 0u);

  // Run to its end by the timer's messages.
  Key(VK_F6);
  int ticks = 0;
  while (viewerState.searchDirection != 0 && ticks < 100) {
    ContinueDifferenceSearch();
    ++ticks;
  }
  EXPECT_EQ(ticks, 3);
  EXPECT_EQ(viewerState.topLine, 3400000 / 16);
  EXPECT_EQ(host::currentCursor, host::ArrowCursor());
  ASSERT_EQ(host::timerCalls.size(), 2u);
  EXPECT_FALSE(host::timerCalls[1].set);
  EXPECT_EQ(Draws(), 2u) << "once at the key, once where it was found";
}

TEST_F(DifferenceKeysTest, OtherKeysStillDoNothing) {
  const std::vector<BYTE> main = PatternBytes(0, 4000);
  OpenBytes(main, With(main, {1000}));
  viewerState.topLine = 5;
  for (WPARAM key : {0x74 /* F5 */, 0x76 /* F7 */, VK_ESCAPE, 0x0D}) {
    Key(key);
    EXPECT_EQ(viewerState.topLine, 5);
    EXPECT_TRUE(host::beeps.empty());
    EXPECT_EQ(Draws(), 1u);
  }
}

}  // namespace
