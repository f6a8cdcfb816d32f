// Moving the view: keys, scroll-bar arrows, the thumb and the jump, over
// real files, with the spans re-read near their edges. Reloads are seen
// through what the loads read (spanBytes, the buffers) and, with the
// comparison file missing, through one message box per reload.
#include <string.h>

#include <string>
#include <vector>

#include "test_support.h"

namespace {

using test::Address;
using test::Hex2;
using test::PatternByte;

// SB_THUMBPOSITION goes in the low word and the position in the high word, as WM_VSCROLL delivers
// them. The cast to WORD comes first so that -3 becomes 0xFFFD and sets no bits above the high
// word.
WPARAM Thumb(int position) { return (WPARAM)SB_THUMBPOSITION | ((WPARAM)(WORD)position << 16); }

// A test opens a file, sends single messages or jumps, and reads the state after each. Step and
// Jump clear the records first, so the recorded calls and Reloads() cover only the latest action.
class NavigationTest : public ::testing::Test {
 protected:
  void SetUp() override { test::ResetViewer(); }

  // Starts the viewer on a patterned main file of `size` bytes, as start-up
  // does: size queried, both spans loaded from line 0. The comparison file
  // is the main file itself, or missing so that every reload shows one
  // message.
  void Open(int64_t size, bool compareMissing = false, const std::string& name = "main.bin") {
    mainPath_ = name.empty() ? mainPath_ : dir.WritePattern(name, size);
    OpenPath(mainPath_, compareMissing);
  }

  void OpenPath(const std::string& path, bool compareMissing) {
    mainPath_ = path;
    test::ResetViewer(codePage_);
    test::SetPath(viewerState.mainPath, path);
    test::SetPath(viewerState.comparePath, compareMissing ? dir.Path("no-compare") : path);
    viewerState.mainWindow = test::FakeWindow();
    viewerState.keptDC = test::FakeDC();
    QueryMainFileSize();
    ReloadSpans(0);
    // Drops the records of start-up, among them the message box of the first load when the
    // comparison file is missing.
    host::ResetRecords();
  }

  // One message, as the window procedure hands it on. Checks that it drew
  // one frame of 20 rows into keptDC at topLine, and, while the file is
  // the patterned one, that every row inside the loaded span shows the
  // file's bytes at its address.
  void Step(UINT message, WPARAM wParam) {
    host::ResetRecords();
    ScrollView(message, wParam);
    CheckFrame();
  }
  void Key(WPARAM key) { Step(WM_KEYDOWN, key); }
  void Scroll(WPARAM code) { Step(WM_VSCROLL, code); }
  void Jump(uint32_t address) {
    host::ResetRecords();
    viewerState.jumpAddress = address;
    JumpToAddress();
    CheckFrame();
  }

  // The distance from the span start to the view must lie between 0 and 8,166; the upper end is
  // reached by paging down 20 lines from 8,146.
  void CheckFrame() {
    const int32_t d = viewerState.topLine - viewerState.spanStart;
    ASSERT_GE(viewerState.topLine, 0);
    ASSERT_GE(viewerState.spanStart, 0);
    ASSERT_GE(d, 0);
    ASSERT_LE(d, 8166);
    // A row takes 18 text calls, the address, 16 hex cells and the character column, so 20 rows
    // make 360.
    if (quick_) {
      // Only the frame's size, device context and first address.
      ASSERT_EQ(host::textCalls.size(), 360u);
      for (const host::TextCall& call : host::textCalls) ASSERT_EQ(call.dc, test::FakeDC());
      ASSERT_EQ(host::textCalls[0].bytes, Address((uint32_t)viewerState.topLine * 16u));
      return;
    }
    const std::vector<test::Row> rows = test::FrameRows();
    ASSERT_EQ(rows.size(), 20u);
    ASSERT_EQ(rows[0].dc, test::FakeDC());
    ASSERT_EQ(rows[0].address, Address((uint32_t)viewerState.topLine * 16u));
    if (!patterned_) return;
    for (int r = 0; r < 20; ++r) {
      for (int i = 0; i < 16; ++i) {
        const int32_t index = (d + r) * 16 + i;
        // Past the loaded bytes there is no file data to compare with, and since the index only
        // grows the check can end here.
        if (index >= viewerState.spanBytes) return;
        const int64_t offset = (int64_t)(viewerState.topLine + r) * 16 + i;
        ASSERT_EQ(rows[r].hex[i], Hex2(PatternByte(offset))) << "row " << r << " cell " << i;
      }
    }
  }

  // A load with a missing comparison file adds one message box, so the count means reloads only
  // after opening with compareMissing set.
  size_t Reloads() const { return host::messageBoxes.size(); }

  test::TempDir dir;
  std::string mainPath_;
  // Must be false for a file whose bytes are not the pattern, or CheckFrame compares against the
  // wrong values.
  bool patterned_ = true;
  bool quick_ = false;  // for long runs of steps checked elsewhere in full
  // OpenPath hands this to ResetViewer, so a test sets it before opening.
  UINT codePage_ = 1252;
};

// kSetTop is carried out as a jump, with an address as its argument; the other kinds take a
// virtual key, a scroll code or a thumb position.
enum Kind { kKey, kScroll, kThumb, kSetTop };

struct Action {
  Kind kind;
  int arg;
  int times;
  int32_t topLineAfter;
};

struct SmallFileCase {
  int64_t size;
  std::vector<Action> actions;
};

TEST_F(NavigationTest, SmallFilesStopAtTheirEnd) {
  const SmallFileCase cases[] = {
      {0,
       {{kKey, VK_DOWN, 1, 0}, {kScroll, SB_LINEDOWN, 1, 0}, {kKey, VK_NEXT, 1, 0}, {kKey, VK_UP, 1, 0},
        {kScroll, SB_LINEUP, 1, 0}, {kKey, VK_PRIOR, 1, 0}, {kThumb, 50, 1, 0}, {kThumb, 100, 1, 0}}},
      {100,
       {{kKey, VK_DOWN, 3, 0}, {kScroll, SB_LINEDOWN, 3, 0}, {kKey, VK_NEXT, 2, 0}, {kThumb, 100, 1, 0},
        {kThumb, 0, 1, 0}}},
      {320,
       {{kKey, VK_DOWN, 5, 0}, {kScroll, SB_LINEDOWN, 1, 1}, {kScroll, SB_LINEDOWN, 1, 1}, {kKey, VK_DOWN, 1, 1},
        {kKey, VK_NEXT, 1, 0}, {kScroll, SB_LINEDOWN, 1, 1}, {kScroll, SB_LINEUP, 1, 0},
        {kThumb, 100, 1, 0}}},
      {1600,
       {{kKey, VK_DOWN, 100, 80}, {kScroll, SB_LINEDOWN, 1, 81}, {kScroll, SB_LINEDOWN, 5, 81},
        {kKey, VK_DOWN, 1, 81}, {kKey, VK_UP, 1, 80}, {kThumb, 0, 1, 0},
        {kKey, VK_NEXT, 1, 20}, {kKey, VK_NEXT, 1, 40}, {kKey, VK_NEXT, 1, 60}, {kKey, VK_NEXT, 1, 80},
        {kKey, VK_NEXT, 1, 80}, {kThumb, 50, 1, 50}, {kThumb, 100, 1, 80}, {kKey, VK_PRIOR, 1, 60},
        {kScroll, SB_LINEUP, 61, 0}}},
      {1601,
       {{kKey, VK_DOWN, 100, 81}, {kScroll, SB_LINEDOWN, 3, 81}, {kThumb, 0, 1, 0},
        {kKey, VK_NEXT, 1, 20}, {kKey, VK_NEXT, 1, 40}, {kKey, VK_NEXT, 1, 60}, {kKey, VK_NEXT, 1, 80},
        {kKey, VK_NEXT, 1, 81}, {kKey, VK_NEXT, 1, 81}, {kThumb, 100, 1, 81}, {kThumb, 99, 1, 81},
        {kThumb, 80, 1, 80}}},
  };
  for (const SmallFileCase& c : cases) {
    // The file is opened once per case, so each action goes on from the line where the one before
    // it ended.
    Open(c.size);
    for (size_t k = 0; k < c.actions.size(); ++k) {
      const Action& a = c.actions[k];
      SCOPED_TRACE("file of " + std::to_string(c.size) + " bytes, action " + std::to_string(k));
      for (int n = 0; n < a.times; ++n) {
        if (a.kind == kKey) Key(a.arg);
        if (a.kind == kScroll) Scroll(a.arg);
        if (a.kind == kThumb) Step(WM_VSCROLL, Thumb(a.arg));
        // An ASSERT inside CheckFrame returns only from CheckFrame; without this test the loop
        // would go on after a broken frame.
        if (HasFatalFailure()) return;
        if (a.kind == kThumb) {
          ASSERT_EQ(host::scrollPositions.size(), 1u);
          EXPECT_EQ(host::scrollPositions[0].window, test::FakeWindow());
          EXPECT_EQ(host::scrollPositions[0].bar, SB_VERT);
          EXPECT_EQ(host::scrollPositions[0].position, a.arg);
          EXPECT_EQ(host::scrollPositions[0].redraw, TRUE);
        } else {
          EXPECT_TRUE(host::scrollPositions.empty()) << "only the thumb's release sets the thumb";
        }
      }
      EXPECT_EQ(viewerState.topLine, a.topLineAfter);
      EXPECT_EQ(viewerState.spanStart, 0);
      EXPECT_EQ(Reloads(), 0u);
    }
  }
}

TEST_F(NavigationTest, LineDownShowsTheLineAfterAFileOfWholeLines) {
  Open(320);
  Scroll(SB_LINEDOWN);
  EXPECT_EQ(viewerState.topLine, 1);
  EXPECT_EQ(host::textCalls[19 * 18].bytes, "00000140");
  Open(1600);
  for (int n = 0; n < 90; ++n) Scroll(SB_LINEDOWN);
  EXPECT_EQ(viewerState.topLine, 81);
  EXPECT_EQ(host::textCalls[19 * 18].bytes, "00000640");
}

TEST_F(NavigationTest, PageUpGoesBackTwentyLinesOrToTheTop) {
  const std::pair<int32_t, int32_t> cases[] = {{15, 0}, {20, 0}, {21, 1}, {0, 0}, {80, 60}};
  Open(1600);
  for (const auto& [from, to] : cases) {
    viewerState.topLine = from;
    Key(VK_PRIOR);
    EXPECT_EQ(viewerState.topLine, to) << "Page Up from " << from;
  }
}

TEST_F(NavigationTest, OtherKeysAndScrollCodesOnlyRedraw) {
  const WPARAM keys[] = {VK_HOME, VK_END, VK_SHIFT, 0x25 /* left */, 0x41 /* A */, 0};
  // Only the low word selects the action. The last code has 16 in its high word and SB_LINEUP in
  // its low word, because << binds tighter than |, so it still moves up one line.
  const WPARAM codes[] = {SB_PAGEUP, SB_PAGEDOWN, SB_THUMBTRACK | (80u << 16), SB_TOP,
                          SB_BOTTOM, SB_ENDSCROLL, 9, 0xFFFF, SB_LINEUP | 0x10000u << 4};
  Open(1600);
  for (WPARAM key : keys) {
    viewerState.topLine = 40;
    Key(key);
    EXPECT_EQ(viewerState.topLine, 40) << "key " << key;
    EXPECT_TRUE(host::scrollPositions.empty());
  }
  for (WPARAM code : codes) {
    viewerState.topLine = 40;
    Scroll(code);
    const int32_t expected = LOWORD(code) == SB_LINEUP ? 39 : 40;
    EXPECT_EQ(viewerState.topLine, expected) << "scroll code " << code;
    EXPECT_TRUE(host::scrollPositions.empty());
  }
}

TEST_F(NavigationTest, OtherKeysAndScrollCodesStillMoveTheSpans) {
  Open(200000, true);
  viewerState.topLine = 8147;
  Key(VK_HOME);
  EXPECT_EQ(Reloads(), 1u);
  EXPECT_EQ(viewerState.spanStart, 8120);
  EXPECT_EQ(viewerState.spanBytes, 70080);
  EXPECT_EQ(viewerState.topLine, 8147);

  viewerState.topLine = 8130;
  Scroll(SB_ENDSCROLL);
  EXPECT_EQ(Reloads(), 1u) << "back to line 0, once";
  EXPECT_EQ(viewerState.spanStart, 0);
  EXPECT_EQ(viewerState.spanBytes, 131088);

  Scroll(SB_THUMBTRACK | (90u << 16));
  EXPECT_EQ(Reloads(), 2u) << "forward and back again";
  EXPECT_EQ(viewerState.spanStart, 0);
  EXPECT_EQ(viewerState.topLine, 8130);
}

TEST_F(NavigationTest, LineByLineThroughA200000ByteFile) {
  Open(200000, true);
  for (int32_t from = 0; from < 8120; ++from) {
    quick_ = from < 8100;
    Key(VK_DOWN);
    if (viewerState.topLine != from + 1 || Reloads() != 0 || HasFailure()) {
      FAIL() << "press at " << from << ": topLine " << viewerState.topLine << ", " << Reloads() << " reloads";
    }
  }
  for (int32_t from = 8120; from <= 8146; ++from) {
    SCOPED_TRACE("press at " + std::to_string(from));
    Key(VK_DOWN);
    ASSERT_EQ(Reloads(), 2u) << "from line 8,120, then from line 0";
    EXPECT_EQ(host::messageBoxes[0].text, kCompareFileMissingText);
    EXPECT_EQ(host::messageBoxes[1].text, kCompareFileMissingText);
    EXPECT_EQ(viewerState.spanStart, 0);
    EXPECT_EQ(viewerState.spanBytes, 131088);
    EXPECT_EQ(viewerState.topLine, from + 1);
  }
  Key(VK_DOWN);  // the press at 8,147
  EXPECT_EQ(Reloads(), 1u);
  EXPECT_EQ(viewerState.spanStart, 8120);
  EXPECT_EQ(viewerState.spanBytes, 70080);
  EXPECT_EQ(viewerState.topLine, 8148);
  EXPECT_EQ(viewerState.mainBuffer[0], PatternByte(129920));

  // And back up.
  Key(VK_UP);
  Key(VK_UP);
  // Covers the second press only, which starts at 8,147; that is still 27 lines after the span
  // start.
  EXPECT_EQ(Reloads(), 0u);
  EXPECT_EQ(viewerState.topLine, 8146);
  EXPECT_EQ(viewerState.spanStart, 8120);
  Key(VK_UP);  // the press at 8,146
  EXPECT_EQ(Reloads(), 1u);
  EXPECT_EQ(viewerState.spanStart, 0);
  EXPECT_EQ(viewerState.spanBytes, 131088);
  EXPECT_EQ(viewerState.topLine, 8145);
  for (int32_t from = 8145; from >= 8120; --from) {
    SCOPED_TRACE("press at " + std::to_string(from));
    Key(VK_UP);
    ASSERT_EQ(Reloads(), 2u);
    EXPECT_EQ(viewerState.spanStart, 0);
    EXPECT_EQ(viewerState.topLine, from - 1);
  }
  Key(VK_UP);
  EXPECT_EQ(Reloads(), 0u);
  EXPECT_EQ(viewerState.topLine, 8118);
}

TEST_F(NavigationTest, LargestDistanceFromTheSpanStart) {
  codePage_ = 932;
  std::vector<BYTE> bytes = test::PatternBytes(0, 200000);
  bytes[130975] = 0x82;  // the last byte of row 19 and the look-ahead after it
  bytes[130976] = 0xA0;
  patterned_ = false;
  OpenPath(dir.Write("main.bin", bytes), true);
  // Sets up the largest distance: 26 lines past the span start the spans go back to 0 before Page
  // Down adds its 20 lines, giving 8,146 + 20 = 8,166.
  viewerState.spanStart = 8120;
  ReloadSpans(8120);
  viewerState.topLine = 8146;
  host::ResetRecords();

  Key(VK_NEXT);
  EXPECT_EQ(Reloads(), 1u);
  EXPECT_EQ(viewerState.spanStart, 0);
  EXPECT_EQ(viewerState.topLine, 8166);
  const std::vector<test::Row> rows = test::FrameRows();
  ASSERT_EQ(rows.size(), 20u);
  EXPECT_EQ(rows[19].address, Address(8185 * 16));
  EXPECT_EQ(rows[19].text.size(), 20u) << "row 19 took buffer index 130,976";
  EXPECT_EQ(rows[19].text.substr(15, 2), "\x82\xA0");

  Key(VK_HOME);
  EXPECT_EQ(Reloads(), 1u);
  EXPECT_EQ(viewerState.spanStart, 8120);
  EXPECT_EQ(viewerState.topLine, 8166);
}

struct ThumbCase {
  int position;
  int32_t topLine;
  int32_t spanStart;
  int32_t spanBytes;
  size_t reloads;
  int scrollPos;
};

TEST_F(NavigationTest, ThumbPlacesTheViewInProportion) {
  const ThumbCase cases[] = {
      {50, 6250, 0, 131088, 0, 50},
      {80, 10000, 9960, 40640, 1, 80},
      {10, 1250, 0, 131088, 1, 10},
      {100, 12480, 12460, 640, 1, 100},
      {-3, 0, 0, 131088, 2, 0},          // the span checks go back first, then the thumb
      {150, 12480, 12460, 640, 1, 100},  // outside the range: the nearest end
      {0, 0, 0, 131088, 2, 0},
  };
  Open(200000, true);
  for (const ThumbCase& c : cases) {
    SCOPED_TRACE("thumb at " + std::to_string(c.position));
    Step(WM_VSCROLL, Thumb(c.position));
    EXPECT_EQ(viewerState.topLine, c.topLine);
    EXPECT_EQ(viewerState.spanStart, c.spanStart);
    EXPECT_EQ(viewerState.spanBytes, c.spanBytes);
    EXPECT_EQ(Reloads(), c.reloads);
    ASSERT_EQ(host::scrollPositions.size(), 1u);
    EXPECT_EQ(host::scrollPositions[0].position, c.scrollPos);
  }
}

TEST_F(NavigationTest, ThumbInA100000000ByteFileDoesNotOverflow) {
  patterned_ = false;
  const std::string path = dir.WriteSparse("big.bin", 100000000);
  const std::vector<BYTE> at50 = test::PatternBytes(777, 16);
  const std::vector<BYTE> at49 = test::PatternBytes(999, 16);
  dir.Poke(path, 50000000, at50);
  dir.Poke(path, 49000000, at49);
  OpenPath(path, false);
  EXPECT_EQ(viewerState.fileSize, 100000000);

  Step(WM_VSCROLL, Thumb(50));
  EXPECT_EQ(viewerState.topLine, 3125000);
  EXPECT_EQ(viewerState.spanStart, 3124960);
  EXPECT_EQ(viewerState.spanBytes, 131088);
  for (int i = 0; i < 16; ++i) EXPECT_EQ(host::textCalls[1 + i].bytes, Hex2(at50[i]));

  Step(WM_VSCROLL, Thumb(49));
  EXPECT_EQ(viewerState.topLine, 3062500);
  // A target before the span start loads from 4,000 lines above it, where the forward move left
  // 40.
  EXPECT_EQ(viewerState.spanStart, 3058500);
  for (int i = 0; i < 16; ++i) EXPECT_EQ(host::textCalls[1 + i].bytes, Hex2(at49[i]));
}

TEST_F(NavigationTest, ThumbWithoutAFileSizeSelectsLineZero) {
  Open(1600);
  viewerState.fileSize = 0;  // the size query failed at start-up
  for (int position : {50, 100, 7}) {
    viewerState.topLine = 40;
    Step(WM_VSCROLL, Thumb(position));
    EXPECT_EQ(viewerState.topLine, 0) << "thumb at " << position;
    ASSERT_EQ(host::scrollPositions.size(), 1u);
    EXPECT_EQ(host::scrollPositions[0].position, position);
  }
}

struct JumpCase {
  uint32_t address;
  int32_t topLine;
  int32_t spanStart;
  int32_t spanBytes;
};

TEST_F(NavigationTest, JumpPutsTheAddressInTheFirstRow) {
  const JumpCase cases[] = {
      {0xA00, 160, 0, 131088},
      {0xA10, 161, 1, 131088},
      {0x30D3F, 12499, 12339, 2576},
      {0x30D40, 12500, 12340, 2560},
      {0, 0, 0, 131088},
      {0xA0F, 160, 0, 131088},
  };
  Open(200000, true);
  for (const JumpCase& c : cases) {
    SCOPED_TRACE("jump to " + Hex2((BYTE)(c.address >> 8)) + Hex2((BYTE)c.address));
    Jump(c.address);
    EXPECT_EQ(viewerState.topLine, c.topLine);
    EXPECT_EQ(viewerState.spanStart, c.spanStart);
    EXPECT_EQ(viewerState.spanBytes, c.spanBytes);
    EXPECT_EQ(Reloads(), 1u) << "a jump always reloads";
    EXPECT_TRUE(host::scrollPositions.empty()) << "a jump leaves the thumb";
  }
}

TEST_F(NavigationTest, AfterAJumpToTheLastByte) {
  Open(200000);
  Jump(0x30D3F);
  EXPECT_EQ(host::textCalls[0].bytes, "00030d30");
  Key(VK_DOWN);
  EXPECT_EQ(viewerState.topLine, 12499);
  Scroll(SB_LINEDOWN);
  EXPECT_EQ(viewerState.topLine, 12499);
  // The jump put the view beyond the usual end, where Down and SB_LINEDOWN leave it alone; Page
  // Down pulls it back to 12,480, with the last line in row 19.
  Key(VK_NEXT);
  EXPECT_EQ(viewerState.topLine, 12480);
  EXPECT_EQ(viewerState.spanStart, 12339);
}

// When the main file has become shorter since it was measured, the view
// never goes above the span start.
TEST_F(NavigationTest, FileThatShrankKeepsTheViewInsideTheSpan) {
  struct ShrinkStep {
    Kind kind;
    int arg;
    int32_t topLine;
    int32_t spanStart;
    int32_t spanBytes;
  };
  const ShrinkStep steps[] = {
      {kSetTop, 0x30D3F, 12499, 12339, 0},  // jump past the new end
      {kKey, VK_NEXT, 12339, 12339, 0},     // the end test alone would give 12,320
      {kThumb, 90, 4219, 4219, 0},          // spans back to 4,219 first; 11,250 pulled to 4,200
      {kKey, VK_UP, 4218, 0, 1000},         // spans back to line 0, where the data is
      {kKey, VK_NEXT, 43, 0, 1000},
      {kThumb, 100, 12460, 12460, 0},       // 12,500, spans from 12,460, end test 12,441
      {kScroll, SB_LINEDOWN, 12460, 4340, 0},
      {kKey, VK_PRIOR, 12440, 4340, 0},
  };
  Open(200000);
  patterned_ = false;
  // Shortened after opening, so fileSize still says 200,000 and the thumb still works in
  // proportion to that.
  dir.Truncate(mainPath_, 1000);
  for (const ShrinkStep& s : steps) {
    SCOPED_TRACE("step " + std::to_string(&s - steps));
    if (s.kind == kSetTop) Jump(s.arg);
    if (s.kind == kKey) Key(s.arg);
    if (s.kind == kScroll) Scroll(s.arg);
    if (s.kind == kThumb) Step(WM_VSCROLL, Thumb(s.arg));
    EXPECT_EQ(viewerState.topLine, s.topLine);
    EXPECT_EQ(viewerState.spanStart, s.spanStart);
    EXPECT_EQ(viewerState.spanBytes, s.spanBytes);
  }
}

}  // namespace
