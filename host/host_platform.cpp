/*
 * Stands in for the platform's drawing, message box, timer and cursor calls where there is no
 * Windows: the extern "C" functions append their arguments to the vectors, which tests read back.
 * What they answer comes from settings that tests make beforehand through the setters. Both sides
 * share plain globals without a lock, so they belong on one thread. ResetRecords empties the
 * records but keeps the code page, the Shift state, the clock and the recording switch.
 */
#include "host_platform.h"

#include <map>

namespace host {

std::vector<TextCall> textCalls;
std::vector<ColorCall> colorCalls;
std::vector<MessageBoxCall> messageBoxes;
std::vector<ScrollPosCall> scrollPositions;
std::vector<UINT> beeps;
std::vector<TimerCall> timerCalls;
std::vector<HCURSOR> cursorsSet;
HCURSOR currentCursor = nullptr;

namespace {
std::map<HDC, COLORREF> textColors;
bool recording = true;
long textCallCount = 0;
UINT codePage = 1252;
bool haveCpInfo = false;
CPINFO cpInfo;
bool shiftDown = false;
DWORD tickStep = 0;
DWORD ticks = 0;
}  // namespace

HCURSOR ArrowCursor() { return reinterpret_cast<HCURSOR>(uintptr_t{0xA770}); }
HCURSOR WaitCursor() { return reinterpret_cast<HCURSOR>(uintptr_t{0xA17}); }
void SetShiftDown(bool down) { shiftDown = down; }
void SetTickStep(DWORD step) { tickStep = step; }

void ResetRecords() {
  textCalls.clear();
  colorCalls.clear();
  messageBoxes.clear();
  scrollPositions.clear();
  beeps.clear();
  timerCalls.clear();
  cursorsSet.clear();
  textColors.clear();
  textCallCount = 0;
}

void SetRecording(bool on) { recording = on; }
long TextCallCount() { return textCallCount; }

void SetCodePage(UINT page, const CPINFO* info) {
  codePage = page;
  haveCpInfo = info != nullptr;
  if (info != nullptr) cpInfo = *info;
}

}  // namespace host

using namespace host;

extern "C" {

BOOL WINAPI TextOutA(HDC dc, int x, int y, LPCSTR text, int count) {
  ++textCallCount;
  if (recording) {
    // The [] lookup adds a device context that has no entry yet with colour 0, so text drawn
    // before any SetTextColor is recorded as black.
    textCalls.push_back(TextCall{dc, x, y, std::string(text, (size_t)count), count,
                                 textColors[dc]});
  }
  return TRUE;
}

COLORREF WINAPI SetTextColor(HDC dc, COLORREF color) {
  // Tracked even while recording is off, so that the returned previous colour and later text
  // records stay right.
  COLORREF& current = textColors[dc];
  const COLORREF previous = current;
  current = color;
  if (recording) colorCalls.push_back(ColorCall{dc, color});
  return previous;
}

int WINAPI MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type) {
  // A std::string cannot be built from a null pointer, so null becomes empty; the flag keeps a
  // null caption apart from an empty one.
  messageBoxes.push_back(MessageBoxCall{owner, text ? text : "", caption != nullptr,
                                        caption ? caption : "", type});
  return 1;  // IDOK
}

int WINAPI SetScrollPos(HWND window, int bar, int position, BOOL redraw) {
  scrollPositions.push_back(ScrollPosCall{window, bar, position, redraw});
  return 0;
}

UINT WINAPI GetACP(void) { return codePage; }

BOOL WINAPI GetCPInfo(UINT page, LPCPINFO info) {
  if (page != codePage || !haveCpInfo) return FALSE;
  *info = cpInfo;
  return TRUE;
}

BOOL WINAPI MessageBeep(UINT type) {
  beeps.push_back(type);
  return TRUE;
}

short WINAPI GetKeyState(int key) { return key == VK_SHIFT && shiftDown ? (short)0x8000 : 0; }

// Steps first, then returns: with a step of 5 the first calls give 5, 10, 15. A new step goes on
// from the current count.
DWORD WINAPI GetTickCount(void) { return ticks += tickStep; }

UINT_PTR WINAPI SetTimer(HWND window, UINT_PTR id, UINT, TIMERPROC) {
  timerCalls.push_back(TimerCall{window, id, true});
  return id;
}

BOOL WINAPI KillTimer(HWND window, UINT_PTR id) {
  timerCalls.push_back(TimerCall{window, id, false});
  return TRUE;
}

HCURSOR WINAPI SetCursor(HCURSOR cursor) {
  cursorsSet.push_back(cursor);
  const HCURSOR previous = currentCursor;
  currentCursor = cursor;
  return previous;
}

HCURSOR WINAPI LoadCursorA(HINSTANCE, LPCSTR name) {
  // These names are integers cast to pointers, so they are compared by value and must not be read
  // as strings.
  if (name == IDC_WAIT) return WaitCursor();
  if (name == IDC_ARROW) return ArrowCursor();
  return nullptr;
}

}  // extern "C"
