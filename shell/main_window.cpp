// The main window: its class, creation, painting and message routing.
#include "main_window.h"

#include <stdio.h>
#include <string.h>

#include "../engine/dump_renderer.h"
#include "../engine/navigation.h"
#include "../engine/viewer_state.h"
#include "../resources/resource.h"
#include "commands.h"
#include "shell_texts.h"

enum {
  kHeaderTop = 3,
  kHeaderTextLeft = 40,
  kSizeTextLeft = 260,
  kDumpFontHeight = 12,
};

BOOL RegisterMainWindowClass(HINSTANCE instance) {
  WNDCLASSA windowClass;
  windowClass.style = 0;
  windowClass.lpfnWndProc = MainWndProc;
  windowClass.cbClsExtra = 0;
  windowClass.cbWndExtra = 0;
  windowClass.hInstance = instance;
  windowClass.hIcon = LoadIconA(instance, MAKEINTRESOURCEA(IDI_APP));
  windowClass.hCursor = LoadCursorA(NULL, (LPCSTR)IDC_ARROW);
  windowClass.hbrBackground = (HBRUSH)(COLOR_WINDOW + 1);
  windowClass.lpszMenuName = NULL;
  windowClass.lpszClassName = kMainWindowClass;
  return RegisterClassA(&windowClass) != 0;
}

HWND CreateMainWindow(HINSTANCE instance) {
  return CreateWindowExA(0, kMainWindowClass, kMainWindowTitle,
                         WS_OVERLAPPEDWINDOW | WS_VSCROLL, CW_USEDEFAULT, CW_USEDEFAULT,
                         CW_USEDEFAULT, CW_USEDEFAULT, NULL, viewerState.mainMenu, instance,
                         NULL);
}

// The dump font: 12 pixels high, fixed pitch, of the Shift-JIS character
// set, its face chosen by the system.
static HFONT CreateDumpFont(void) {
  return CreateFontA(kDumpFontHeight, 0, 0, 0, FW_DONTCARE, FALSE, FALSE, FALSE,
                     SHIFTJIS_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                     DEFAULT_QUALITY, FIXED_PITCH | FF_MODERN, "");
}

// mainWindow is still null here: creation works with the handle it is given.
static void OnCreate(HWND window) {
  viewerState.dumpFont = CreateDumpFont();
  viewerState.keptDC = GetDC(window);
  SelectObject(viewerState.keptDC, viewerState.dumpFont);
  viewerState.topLine = 0;
  viewerState.spanStart = 0;
}

static void OnDestroy(HWND window) {
  ReleaseDC(window, viewerState.keptDC);
  PostQuitMessage(0);
}

// The header line (the main file's last offset, then the command line over
// it) and the 20 rows between them.
static void OnPaint(HWND window) {
  PAINTSTRUCT paint;
  HDC dc = BeginPaint(window, &paint);
  SelectObject(dc, viewerState.dumpFont);

  char sizeText[32];
  const int32_t lastOffset = viewerState.fileSize - 1;
  snprintf(sizeText, sizeof sizeText, "%d Hex %x", (int)lastOffset, (unsigned)lastOffset);
  TextOutA(dc, kSizeTextLeft, kHeaderTop, sizeText, (int)strlen(sizeText));

  DrawDump(dc);

  TextOutA(dc, kHeaderTextLeft, kHeaderTop, viewerState.headerText,
           (int)strlen(viewerState.headerText));
  EndPaint(window, &paint);
}

LRESULT CALLBACK MainWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CREATE:
      OnCreate(window);
      return 1;
    case WM_DESTROY:
      OnDestroy(window);
      return 0;
    case WM_PAINT:
      OnPaint(window);
      return 1;
    case WM_SIZE:
      InvalidateRect(window, NULL, TRUE);
      return 1;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
      return 1;
    case WM_KEYDOWN:
    case WM_VSCROLL:
      ScrollView(message, wParam);
      return 1;
    case WM_TIMER:
      if (wParam != kSearchTimerId) return DefWindowProcA(window, message, wParam, lParam);
      ContinueDifferenceSearch();
      return 1;
    case WM_SETCURSOR:
      // A search that goes on by the timer shows the wait cursor over the
      // rows; elsewhere, and otherwise, the class's arrow.
      if (viewerState.searchSliced == 0 || LOWORD(lParam) != HTCLIENT) {
        return DefWindowProcA(window, message, wParam, lParam);
      }
      SetCursor(LoadCursorA(NULL, IDC_WAIT));
      return TRUE;
    case WM_COMMAND:
      RunCommand(window, LOWORD(wParam));
      return 1;
    case WM_RBUTTONUP:
      ShowPopupMenu(window, lParam);
      return 1;
    default:
      return DefWindowProcA(window, message, wParam, lParam);
  }
}
