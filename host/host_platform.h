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

extern std::vector<TextCall> textCalls;
extern std::vector<ColorCall> colorCalls;
extern std::vector<MessageBoxCall> messageBoxes;
extern std::vector<ScrollPosCall> scrollPositions;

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
