#include "host_platform.h"

#include <map>

namespace host {

std::vector<TextCall> textCalls;
std::vector<ColorCall> colorCalls;
std::vector<MessageBoxCall> messageBoxes;
std::vector<ScrollPosCall> scrollPositions;

namespace {
std::map<HDC, COLORREF> textColors;
bool recording = true;
long textCallCount = 0;
UINT codePage = 1252;
bool haveCpInfo = false;
CPINFO cpInfo;
}  // namespace

void ResetRecords() {
  textCalls.clear();
  colorCalls.clear();
  messageBoxes.clear();
  scrollPositions.clear();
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
    textCalls.push_back(TextCall{dc, x, y, std::string(text, (size_t)count), count,
                                 textColors[dc]});
  }
  return TRUE;
}

COLORREF WINAPI SetTextColor(HDC dc, COLORREF color) {
  COLORREF& current = textColors[dc];
  const COLORREF previous = current;
  current = color;
  if (recording) colorCalls.push_back(ColorCall{dc, color});
  return previous;
}

int WINAPI MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type) {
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

}  // extern "C"
