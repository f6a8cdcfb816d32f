/*
 * Paints hex-dump rows of a computed pattern into a window of this process, with no file read.
 * OpenFloorWindow comes first: it stores the window whose bar SetFloorThumb moves and returns the
 * context to pass to DrawFloorFrame. Callers run PumpMessages between frames to keep the window
 * served.
 */
#include "frame_floor.h"

#include <stdio.h>

namespace bench {

namespace {

LRESULT CALLBACK FloorWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return DefWindowProcA(window, message, wParam, lParam);
}

HWND floorWindow;

// The sum is cut to its low 8 bits: offset 16 gives 112 + 13 = 125, or 7d.
unsigned char PatternByte(unsigned offset) {
  return (unsigned char)(offset * 7 + (offset >> 4) * 13);
}

}  // namespace

HDC OpenFloorWindow() {
  WNDCLASSA windowClass = {};
  windowClass.lpfnWndProc = FloorWndProc;
  windowClass.hInstance = GetModuleHandleA(NULL);
  windowClass.hCursor = LoadCursorA(NULL, (LPCSTR)IDC_ARROW);
  windowClass.hbrBackground = (HBRUSH)(COLOR_WINDOW + 1);
  windowClass.lpszClassName = "bench_floor";
  RegisterClassA(&windowClass);
  HWND window = CreateWindowExA(0, "bench_floor", "floor", WS_OVERLAPPEDWINDOW | WS_VSCROLL,
                                CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, NULL,
                                NULL, windowClass.hInstance, NULL);
  floorWindow = window;
  ShowWindow(window, SW_SHOW);
  UpdateWindow(window);
  HDC dc = GetDC(window);
  HFONT font = CreateFontA(12, 0, 0, 0, 0, 0, 0, 0, 128, 0, 0, 0, 0x31, "");
  SelectObject(dc, font);
  PumpMessages();
  return dc;
}

// No range is set on the bar, so the default of 0 to 100 limits the position.
void SetFloorThumb(int position, bool redraw) {
  SetScrollPos(floorWindow, SB_VERT, position, redraw ? TRUE : FALSE);
}

void PumpMessages() {
  MSG message;
  // PeekMessageA does not wait on an empty queue, so the loop ends where GetMessageA would block.
  while (PeekMessageA(&message, NULL, 0, 0, PM_REMOVE)) {
    TranslateMessage(&message);
    DispatchMessageA(&message);
  }
}

void DrawFloorFrame(HDC dc, int topLine) {
  // Formatted before the clock matters: the floor is the drawing alone.
  static char addresses[20][9];
  static char cells[20][16][3];
  static char columns[20][19];
  static int formattedLine = -1;
  if (formattedLine != topLine) {
    for (int r = 0; r < 20; ++r) {
      const unsigned line = (unsigned)(topLine + r);
      snprintf(addresses[r], sizeof addresses[r], "%08x", line * 16);
      for (int i = 0; i < 16; ++i) {
        const unsigned char value = PatternByte(line * 16 + i);
        snprintf(cells[r][i], sizeof cells[r][i], "%02x", value);
        // 0x7d is kept, while 0xfa (offset 32) becomes 0. TextOutA gets a fixed length of 19, so a
        // zero does not end the row.
        columns[r][i] = (value >= 0x20 && value <= 0x7E) || (value >= 0xA1 && value <= 0xDF)
                            ? (char)value
                            : 0;
      }
      columns[r][16] = columns[r][17] = columns[r][18] = ' ';
    }
    formattedLine = topLine;
  }

  for (int r = 0; r < 20; ++r) {
    const int y = 18 + 12 * r;
    TextOutA(dc, 0, y, addresses[r], 8);
    for (int i = 0; i < 16; ++i) TextOutA(dc, 54 + 16 * i, y, cells[r][i], 2);
    TextOutA(dc, 320, y, columns[r], 19);
  }
}

}  // namespace bench
