/*
 * Checks where another process's scroll thumb stands by comparing screen pixels with those of a
 * window created here. CompareThumb repeatedly sets the thumb of the ReferenceWindow, captures
 * both strips and compares them. The reference window belongs to the thread that created it, so
 * that thread must pump its messages and destroy it.
 */
#include "driver/scroll_bar.h"

#include "driver/viewer_process.h"

namespace driver {

namespace {

const char kReferenceClass[] = "dumpview-test-reference";

// Empties the thread's queue and returns without waiting for more. The thread runs no other loop
// here, so the reference window gets its posted messages through this.
void PumpMessages() {
  MSG message;
  while (PeekMessageA(&message, NULL, 0, 0, PM_REMOVE)) {
    TranslateMessage(&message);
    DispatchMessageA(&message);
  }
}

void RegisterReferenceClass() {
  // A second registration of the same name would fail, so success is remembered; after a failure
  // the next call tries again.
  static bool registered = false;
  if (registered) return;
  WNDCLASSA windowClass = {};
  windowClass.lpfnWndProc = DefWindowProcA;
  windowClass.hInstance = GetModuleHandleA(NULL);
  windowClass.hCursor = LoadCursorA(NULL, (LPCSTR)IDC_ARROW);
  windowClass.hbrBackground = (HBRUSH)(COLOR_WINDOW + 1);
  windowClass.lpszClassName = kReferenceClass;
  registered = RegisterClassA(&windowClass) != 0;
}

SIZE ClientSizeOf(HWND window) {
  RECT client = {};
  GetClientRect(window, &client);
  return SIZE{client.right, client.bottom};
}

}  // namespace

RECT VerticalScrollBarRect(HWND window) {
  RECT bounds = {}, client = {};
  GetWindowRect(window, &bounds);
  GetClientRect(window, &client);
  POINT origin = {0, 0};
  ClientToScreen(window, &origin);
  // The frame is as wide on the left as on the right; what is left over
  // on the right beyond it is the scroll bar.
  const int leftFrame = origin.x - bounds.left;
  // For a window from x = 100 to 760 with its client area starting at 104 and 635 wide, the frame
  // is 4 and the strip 660 - 635 - 8 = 17, from x = 739 to 756.
  const int stripWidth = (bounds.right - bounds.left) - client.right - 2 * leftFrame;
  return RECT{origin.x + client.right, origin.y, origin.x + client.right + stripWidth,
              origin.y + client.bottom};
}

Image CaptureVerticalScrollBar(HWND window) {
  return CaptureScreen(VerticalScrollBarRect(window));
}

ReferenceWindow::ReferenceWindow(HWND like) {
  RegisterReferenceClass();
  RECT bounds = {};
  GetWindowRect(like, &bounds);
  const int width = bounds.right - bounds.left;
  const int height = bounds.bottom - bounds.top;
  int x = bounds.right + 16;
  int y = bounds.top;
  if (x + width > GetSystemMetrics(SM_CXSCREEN)) {
    x = bounds.left;
    y = bounds.bottom + 16;
  }
  window = CreateWindowExA(0, kReferenceClass, "reference", WS_OVERLAPPEDWINDOW | WS_VSCROLL, x,
                           y, width, height, NULL, NULL, GetModuleHandleA(NULL), NULL);
  // `window` stays NULL on failure, which CompareThumb checks before using it.
  if (window == NULL) return;
  // The main window has a menu bar and this one has none: make the client
  // areas equal, so that the scroll bars are equally long.
  const SIZE wanted = ClientSizeOf(like);
  const SIZE have = ClientSizeOf(window);
  // Adds the difference between the client sizes to the outer size: if the wanted height is 430
  // and this window has 450, it becomes 20 lower. This happens before the window is first shown.
  SetWindowPos(window, NULL, 0, 0, width + wanted.cx - have.cx, height + wanted.cy - have.cy,
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  // Showing it without activation leaves the foreground and the keyboard focus where they were.
  ShowWindow(window, SW_SHOWNOACTIVATE);
  UpdateWindow(window);
  PumpMessages();
}

ReferenceWindow::~ReferenceWindow() {
  if (window != NULL) DestroyWindow(window);
  PumpMessages();
}

Image ReferenceWindow::ScrollBarWithThumbAt(int position) {
  SetScrollPos(window, SB_VERT, position, TRUE);
  // The scroll bar lies outside the client area, so RDW_FRAME is needed to redraw it, and
  // RDW_UPDATENOW paints before the capture.
  RedrawWindow(window, NULL, NULL, RDW_FRAME | RDW_INVALIDATE | RDW_UPDATENOW);
  PumpMessages();
  return CaptureVerticalScrollBar(window);
}

ImageDifference CompareThumb(HWND viewer, ReferenceWindow& reference, int position,
                             DWORD timeoutMs) {
  ImageDifference difference;
  // Starts as a mismatch, so that a reference window that could not be created is never taken for
  // a match.
  difference.sizeDiffers = true;
  if (reference.window == NULL) return difference;
  WaitUntil(
      [&] {
        // The reference is captured afresh at each look, which also pumps its messages while the
        // viewer is still catching up.
        const Image expected = reference.ScrollBarWithThumbAt(position);
        difference = CompareImages(CaptureVerticalScrollBar(viewer), expected);
        return difference.Same();
      },
      timeoutMs);
  return difference;
}

}  // namespace driver
