#include "navigation.h"

#include <stddef.h>
#include <stdint.h>

#include "difference_search.h"
#include "dump_renderer.h"
#include "jump_placement.h"
#include "spans.h"
#include "viewer_state.h"

// Loads cap offsets below 2 GiB, so every line number here stays below
// 2^27 and none of the sums below can overflow 32 bits.

namespace {

enum {
  kPageLines = 20,        // rows in the view, and the page step
  kEndOffset = 19,        // topLine = lastLine - 19 shows the last line at the bottom
  kPageLookAhead = 40,    // Page Down goes to the end when topLine + 40 passes it
  kForwardLimit = 8120,   // spans move when the view is this far into them...
  kBackwardLimit = 26,    // ...or this close to their start
  kThumbForward = 40,     // spans placed forward by the thumb begin this far above it
  kThumbBackward = 4000,  // spans moved back by the thumb begin this far above it
  kThumbDivisor = 1600,   // 100 thumb positions times 16 bytes a line
  kThumbMax = 100,        // the scroll bar keeps its default range of 0 to 100
};

ViewerState& vs = viewerState;

// The line that holds the span's last byte; for an empty span, spanStart.
int32_t LastLine() { return vs.spanStart + (vs.spanBytes - 1) / kLineBytes; }

// Stores the new span start first, so that a repaint during a reload's
// message box reads only inside the buffers.
void PlaceSpans(int32_t line) {
  vs.spanStart = line < 0 ? 0 : line;
  ReloadSpans(vs.spanStart);
}

void CheckSpans() {
  if (vs.topLine >= vs.spanStart + kForwardLimit) {
    PlaceSpans(vs.spanStart + kForwardLimit);
  }
  if (vs.topLine <= vs.spanStart + kBackwardLimit && vs.spanStart != 0) {
    PlaceSpans(vs.spanStart - kForwardLimit);
  }
}

// A main file that changed its length since it was measured can make the
// end tests place the view above the span; the view then stays at the
// span's first line, so the rows never read before the buffers.
void KeepViewInSpan() {
  if (vs.topLine < vs.spanStart) vs.topLine = vs.spanStart;
}

void MoveByKey(WPARAM key) {
  const int32_t lastLine = LastLine();
  switch (key) {
    case VK_UP:
      if (vs.topLine >= 1) vs.topLine -= 1;
      break;
    case VK_DOWN:
      if (vs.topLine <= lastLine - kPageLines) vs.topLine += 1;
      break;
    case VK_NEXT:
      if (vs.topLine + kPageLookAhead > lastLine) {
        vs.topLine = lastLine - kEndOffset;
      } else {
        vs.topLine += kPageLines;
      }
      break;
    default:
      break;
  }
  if (vs.topLine < 0) vs.topLine = 0;
  if (key == VK_PRIOR) {
    vs.topLine = vs.topLine >= kPageLines ? vs.topLine - kPageLines : 0;
  }
}

void ReleaseThumb(int position) {
  // A position outside the scroll bar's range can only come from another
  // program; it is taken as the nearest end of the range.
  if (position < 0) position = 0;
  if (position > kThumbMax) position = kThumbMax;

  vs.topLine = (int32_t)((int64_t)vs.fileSize * position / kThumbDivisor);
  if (vs.topLine >= vs.spanStart + kForwardLimit) {
    PlaceSpans(vs.topLine - kThumbForward);
  }
  if (vs.topLine <= vs.spanStart + kBackwardLimit && vs.spanStart != 0) {
    PlaceSpans(vs.topLine - kThumbBackward);
  }
  const int32_t lastLine = LastLine();
  if (vs.topLine + kPageLines > lastLine) vs.topLine = lastLine - kEndOffset;
  if (vs.topLine < 0) vs.topLine = 0;
  SetScrollPos(vs.mainWindow, SB_VERT, position, TRUE);
}

void MoveByScrollBar(WPARAM wParam) {
  switch (LOWORD(wParam)) {
    case SB_LINEUP:
      if (vs.topLine >= 1) vs.topLine -= 1;
      break;
    case SB_LINEDOWN:
      if (vs.topLine <= vs.spanStart + vs.spanBytes / kLineBytes - kPageLines) {
        vs.topLine += 1;
      }
      break;
    case SB_THUMBPOSITION:
      ReleaseThumb((int16_t)HIWORD(wParam));
      break;
    default:
      break;
  }
}

// The line of `line` in the first row, as a jump places it.
void ShowLineAtTop(int32_t line) {
  vs.topLine = line;
  PlaceSpans(SpanStartOfJump(line));
  DrawDump(vs.keptDC);
}

// Runs one slice of the search. A search that outlasts its first slice
// goes on by the timer, under the wait cursor. Once it ends, the found
// line comes to the top, or a beep says that there is none.
SearchOutcome SearchOneSlice() {
  int64_t found = 0;
  const SearchOutcome outcome = SearchSomeMore(&found);
  if (outcome == kSearchGoesOn) {
    if (vs.searchSliced == 0) {
      vs.searchSliced = 1;
      SetTimer(vs.mainWindow, kSearchTimerId, 1, NULL);
      vs.cursorBeforeSearch = SetCursor(LoadCursorA(NULL, IDC_WAIT));
    }
    return outcome;
  }
  StopDifferenceSearch();
  if (outcome == kSearchFound) {
    ShowLineAtTop((int32_t)(found / kLineBytes));
  } else {
    MessageBeep(MB_OK);
  }
  return outcome;
}

// F6 and Shift+F6, after the span checks. The rows are drawn now unless
// the search has already placed them.
void StartDifferenceSearch() {
  BeginDifferenceSearch(GetKeyState(VK_SHIFT) < 0 ? kSearchBackward : kSearchForward);
  if (SearchOneSlice() != kSearchFound) DrawDump(vs.keptDC);
}

}  // namespace

void ScrollView(UINT message, WPARAM wParam) {
  // While a search runs, the view waits for it: Esc cancels it, and the
  // view stays where it was; every other key and scroll message is let go.
  if (vs.searchDirection != 0) {
    if (message == WM_KEYDOWN && wParam == VK_ESCAPE) StopDifferenceSearch();
    return;
  }
  CheckSpans();
  if (message == WM_KEYDOWN && wParam == VK_F6) {
    StartDifferenceSearch();
    return;
  }
  if (message == WM_KEYDOWN) {
    MoveByKey(wParam);
  } else if (message == WM_VSCROLL) {
    MoveByScrollBar(wParam);
  }
  KeepViewInSpan();
  DrawDump(vs.keptDC);
}

void JumpToAddress(void) { ShowLineAtTop((int32_t)(vs.jumpAddress / kLineBytes)); }

void ContinueDifferenceSearch(void) {
  if (vs.searchDirection != 0) SearchOneSlice();
}

void StopDifferenceSearch(void) {
  if (vs.searchSliced != 0) {
    KillTimer(vs.mainWindow, kSearchTimerId);
    SetCursor(vs.cursorBeforeSearch);
  }
  vs.searchDirection = 0;
  vs.searchSliced = 0;
  vs.cursorBeforeSearch = NULL;
}
