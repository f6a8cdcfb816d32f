// Moving through a file in the real window: the arrow and page keys, the
// scroll bar's arrows and the release of its thumb redraw the rows at once,
// and only the release moves the thumb. Each step is checked in a capture
// of the client area against the rows of the expected line drawn over what
// the window showed before (the header stays as the last paint left it).
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "driver/command_windows.h"
#include "driver/moving_view_test.h"
#include "driver/real_input.h"

namespace {

using namespace driver;

const int kShortFileLines = 300;  // lines 0 to 299; the end position is 280

struct Step {
  const char* what;
  UINT message;    // WM_KEYDOWN or WM_VSCROLL
  WPARAM wParam;   // the key, or the scroll code with its position
  int64_t topLine;  // the first row's line afterwards
};

Step Key(const char* what, WORD key, int64_t topLine) { return {what, WM_KEYDOWN, key, topLine}; }
Step Bar(const char* what, WORD code, int64_t topLine, WORD position = 0) {
  return {what, WM_VSCROLL, MAKEWPARAM(code, position), topLine};
}

class Navigation : public MovingViewTest {
 protected:
  HWND OpenShortFile() {
    Write("a.bin", NumberedLines(kShortFileLines));
    Write("b.bin", MarkedLines(kShortFileLines, 3));
    return OpenFiles(WholeFile("a.bin", NumberedLines(kShortFileLines)),
                     WholeFile("b.bin", MarkedLines(kShortFileLines, 3)));
  }

  void Run(const std::vector<Step>& steps) {
    for (const Step& step : steps) {
      Send(step.message, step.wParam);
      ExpectRowsAt(step.topLine, step.what);
      if (HasFailure()) return;  // the history no longer describes the screen
    }
  }
};

TEST_F(Navigation, KeysAndScrollArrowsMoveTheRowsOfAShortFile) {
  ASSERT_NE(OpenShortFile(), (HWND)NULL);
  Run({
      Key("Down", VK_DOWN, 1),
      Key("Down again", VK_DOWN, 2),
      Key("Page Down", VK_NEXT, 22),
      Key("Up", VK_UP, 21),
      Key("Page Up from 21", VK_PRIOR, 1),
      Key("Page Up from 1", VK_PRIOR, 0),
      Key("Up at the top", VK_UP, 0),
      Bar("scroll-bar down arrow", SB_LINEDOWN, 1),
      Bar("scroll-bar down arrow again", SB_LINEDOWN, 2),
      Bar("scroll-bar up arrow", SB_LINEUP, 1),
      // Other keys and scroll codes redraw the rows where they are.
      Key("Home", VK_HOME, 1),
      Key("Shift", VK_SHIFT, 1),
      Bar("click in the trough", SB_PAGEDOWN, 1),
      Bar("dragging the thumb", SB_THUMBTRACK, 1, 60),
      Bar("end of scrolling", SB_ENDSCROLL, 1),
  });
}

TEST_F(Navigation, PageDownStopsAtTheEndAndTheArrowShowsTheLinePastIt) {
  ASSERT_NE(OpenShortFile(), (HWND)NULL);
  std::vector<Step> steps;
  // Page Down moves by 20 while 40 lines more fit, then to the end position.
  for (int64_t line = 20; line <= 260; line += 20) steps.push_back(Key("Page Down", VK_NEXT, line));
  Run(steps);
  Run({
      Key("Page Down to the end", VK_NEXT, 280),
      Key("Page Down at the end", VK_NEXT, 280),
      Key("Down at the end", VK_DOWN, 280),
      // The file is a whole number of lines: the arrow allows one line more,
      // so that the bottom row shows line 300, past the end (zeros).
      Bar("scroll-bar down arrow at the end", SB_LINEDOWN, 281),
      Bar("scroll-bar down arrow past the end", SB_LINEDOWN, 281),
      Key("Page Down moves up to the end position", VK_NEXT, 280),
      Key("Page Up", VK_PRIOR, 260),
  });
}

// What a user does: the window in the foreground, the keys pressed, the
// scroll bar's arrows clicked and its thumb dragged, all through the
// program's message loop. Wine here delivers SendInput to the foreground
// window; were it not to, the same steps are sent as messages.
TEST_F(Navigation, RealKeysAndMouseOnTheScrollBarMoveTheView) {
  ASSERT_NE(OpenShortFile(), (HWND)NULL);
  const bool realInput = BringToForeground(main_);
  RecordProperty("input", realInput ? "SendInput" : "messages");
  if (!realInput) std::fprintf(stderr, "no foreground under this Wine: sending messages\n");

  struct KeyStep {
    const char* what;
    WORD key;
    int64_t topLine;
  };
  for (const KeyStep& step : {KeyStep{"Down", VK_DOWN, 1}, KeyStep{"Page Down", VK_NEXT, 21},
                              KeyStep{"Up", VK_UP, 20}, KeyStep{"Page Up", VK_PRIOR, 0}}) {
    if (realInput) {
      TapKey(step.key);
    } else {
      Send(WM_KEYDOWN, step.key);
    }
    ExpectRowsAt(step.topLine, step.what);
    ASSERT_FALSE(HasFailure());
  }

  const RECT bar = VerticalScrollBarRect(main_);
  const int arrow = bar.right - bar.left;  // the arrows are square
  const POINT downArrow = {(bar.left + bar.right) / 2, bar.bottom - arrow / 2};
  const POINT upArrow = {(bar.left + bar.right) / 2, bar.top + arrow / 2};
  if (realInput) {
    ClickAt(downArrow);
  } else {
    Send(WM_VSCROLL, SB_LINEDOWN);
  }
  ExpectRowsAt(1, "click on the down arrow");
  if (realInput) {
    ClickAt(upArrow);
  } else {
    Send(WM_VSCROLL, SB_LINEUP);
  }
  ExpectRowsAt(0, "click on the up arrow");
  ExpectThumbAt(0, "after the arrows");

  // The thumb, just below the up arrow, dragged down into the down arrow:
  // released at the end of the range, 100, which selects line 300 and the
  // end position 280.
  const POINT thumb = {upArrow.x, bar.top + arrow + arrow / 2};
  if (realInput) {
    ASSERT_TRUE(DragFromTo(main_, thumb, downArrow))
        << "the drag of the thumb was not seen through (press, moves, release)";
  } else {
    SendThumbRelease(100);
  }
  ExpectRowsAt(280, "thumb dragged to the bottom");
  ExpectThumbAt(100, "dragged to the bottom");
}

TEST_F(Navigation, ThumbReleasePlacesTheViewInA200000ByteFile) {
  const std::string lines = NumberedLines(12500);
  ASSERT_EQ(lines.size(), 200000u);
  Write("a.bin", lines);
  Write("b.bin", MarkedLines(12500, 7));
  ASSERT_NE(OpenFiles(WholeFile("a.bin", lines), WholeFile("b.bin", MarkedLines(12500, 7))),
            (HWND)NULL);
  ExpectThumbAt(0, "at start-up");

  SendThumbRelease(50);
  ExpectRowsAt(6250, "thumb released at 50");
  EXPECT_EQ(moves_.back().rows[0].address, "000186a0");
  ExpectThumbAt(50, "released at 50");

  SendThumbRelease(80);  // beyond the span from line 0: read again from 9,960
  ExpectRowsAt(10000, "thumb released at 80");
  ExpectThumbAt(80, "released at 80");

  SendThumbRelease(10);  // back before the span: read again from line 0
  ExpectRowsAt(1250, "thumb released at 10");
  ExpectThumbAt(10, "released at 10");

  SendThumbRelease(100);  // line 12,500 is past the end: back to the end position
  ExpectRowsAt(12480, "thumb released at 100");
  ExpectThumbAt(100, "released at 100");

  // Keys and arrows move the view and leave the thumb where it was let go.
  Send(WM_KEYDOWN, VK_DOWN);
  ExpectRowsAt(12480, "Down at the end");
  Send(WM_KEYDOWN, VK_UP);
  ExpectRowsAt(12479, "Up");
  Send(WM_KEYDOWN, VK_PRIOR);
  ExpectRowsAt(12459, "Page Up");
  Send(WM_VSCROLL, SB_LINEDOWN);
  ExpectRowsAt(12460, "scroll-bar down arrow");
  Send(WM_KEYDOWN, VK_NEXT);
  ExpectRowsAt(12480, "Page Down to the end");
  ExpectThumbAt(100, "after keys and arrows");
}

// A file of 2^31 - 1 bytes, all zeros but for its last 300 lines, and a
// comparison file like it that differs on some of them. Both are sparse,
// so nothing but those lines is written.
TEST_F(Navigation, ThumbAndJumpReachTheEndOfAFileJustUnder2GiB) {
  const long long size = 2147483647LL;
  const int64_t lastLine = (size - 1) / 16;  // 134,217,727, holding 15 bytes
  const int64_t tailLine = lastLine - 299;
  std::string tail, otherTail;
  for (int64_t line = tailLine; line <= lastLine; ++line) {
    tail += NumberedLine(line);
    otherTail += MarkedLine(line, 4);
  }
  ASSERT_NE(OpenSparseTails(size, tailLine * 16, tail, otherTail), (HWND)NULL);

  // Position 100 selects the line of offset 2^31 - 1, 134,217,727; the
  // spans are read from 40 lines above it, and the end test pulls the view
  // back so that the last line is the bottom row.
  SendThumbRelease(100);
  ExpectRowsAt(lastLine - 19, "thumb released at 100");
  EXPECT_EQ(moves_.back().rows[0].address, "7ffffec0");
  EXPECT_EQ(moves_.back().rows[19].address, "7ffffff0");
  ExpectThumbAt(100, "released at 100");

  SendThumbRelease(50);  // (2^31 - 1) * 50 / 1600, a product beyond 32 bits
  ExpectRowsAt(67108863, "thumb released at 50");
  EXPECT_EQ(moves_.back().rows[0].address, "3ffffff0");
  ExpectThumbAt(50, "released at 50");

  // The jump to an address near the end puts its line in the first row.
  PostMessageA(main_, WM_COMMAND, kCommandJump, 0);
  HWND dialog = WaitForDialogCaptioned(viewer_, kAddressDialogCaption);
  ASSERT_NE(dialog, (HWND)NULL) << "the address dialog did not open";
  EnterAddress(dialog, "7ffffd37");
  ASSERT_TRUE(WaitForDestroyed(dialog));
  ExpectRowsAt(0x7ffffd3, "jump to 7ffffd37");
  ExpectThumbAt(50, "after the jump");

  Send(WM_KEYDOWN, VK_NEXT);
  ExpectRowsAt(0x7ffffd3 + 20, "Page Down after the jump");
  Send(WM_KEYDOWN, VK_NEXT);
  ExpectRowsAt(lastLine - 19, "Page Down to the end");
  Send(WM_KEYDOWN, VK_DOWN);
  ExpectRowsAt(lastLine - 19, "Down at the end");
  Send(WM_KEYDOWN, VK_UP);
  ExpectRowsAt(lastLine - 20, "Up");
  ExpectThumbAt(50, "after the keys");
}

}  // namespace
