// The host stand-ins for the platform calls that the engine makes. They
// draw and show nothing: they record each call so that tests can read what
// the engine drew and showed, and they let a test choose the ANSI code page.
#pragma once

#include <string>
#include <vector>

#include "../engine/platform.h"

namespace host {

struct TextCall {
  HDC dc;
  int x;
  int y;
  std::string bytes;  // exactly `count` bytes, zeros included
  int count;
  COLORREF color;     // the device context's text colour at the call
};

struct ColorCall {
  HDC dc;
  COLORREF color;
};

struct MessageBoxCall {
  HWND owner;
  std::string text;
  bool hasCaption;
  std::string caption;
  UINT type;
};

struct ScrollPosCall {
  HWND window;
  int bar;
  int position;
  BOOL redraw;
};

struct TimerCall {
  HWND window;
  UINT_PTR id;
  bool set;  // SetTimer; false for KillTimer
};

extern std::vector<TextCall> textCalls;
extern std::vector<ColorCall> colorCalls;
extern std::vector<MessageBoxCall> messageBoxes;
extern std::vector<ScrollPosCall> scrollPositions;
extern std::vector<UINT> beeps;           // MessageBeep's types
extern std::vector<TimerCall> timerCalls;
extern std::vector<HCURSOR> cursorsSet;   // SetCursor's arguments
extern HCURSOR currentCursor;             // what SetCursor last set; kept by ResetRecords

// The stand-in cursors that LoadCursorA gives for IDC_ARROW and IDC_WAIT.
HCURSOR ArrowCursor();
HCURSOR WaitCursor();

// Whether GetKeyState reports Shift held down.
void SetShiftDown(bool down);

// GetTickCount's clock: every call returns `step` milliseconds more than
// the call before; 0, the start, stands the clock still.
void SetTickStep(DWORD step);

// Forgets every recorded call, and sets every device context's text colour
// back to black.
void ResetRecords();

// When off, the drawing stand-ins only count their calls (for benchmarks).
void SetRecording(bool on);
long TextCallCount();

// The code page that GetACP reports, and what GetCPInfo answers for it:
// `info` null makes GetCPInfo fail.
void SetCodePage(UINT codePage, const CPINFO* info = nullptr);

}  // namespace host
