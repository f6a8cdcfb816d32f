// The main window's vertical scroll bar, seen from outside. Under Wine,
// GetScrollPos from another process reads 0, so the thumb's position is
// checked by its pixels: a window of the driver's own, of the same style
// (WS_OVERLAPPEDWINDOW | WS_VSCROLL) and client size, has its thumb set
// with SetScrollPos, and the two strips are compared.
#pragma once

#include <windows.h>

#include "driver/image.h"

namespace driver {

// The vertical scroll bar's strip on the screen: right of the client
// area, as wide as the window's frame leaves beside it (GetWindowRect's
// width less the client width, less the frame on both sides), as high as
// the client area.
RECT VerticalScrollBarRect(HWND window);
Image CaptureVerticalScrollBar(HWND window);

// A visible, never activated window of the driver's thread, of the style
// of the main window, whose client area is as large as that of `like`,
// placed beside it (or below it when the screen is too narrow) so that
// neither covers the other. Destroyed with the struct.
struct ReferenceWindow {
  HWND window = NULL;

  explicit ReferenceWindow(HWND like);
  ~ReferenceWindow();
  ReferenceWindow(const ReferenceWindow&) = delete;
  ReferenceWindow& operator=(const ReferenceWindow&) = delete;

  // Sets the thumb, lets the window paint, and returns its scroll bar.
  Image ScrollBarWithThumbAt(int position);
};

// Polls until the scroll bar of `viewer` looks like that of `reference`
// with the thumb at `position`, or `timeoutMs` passes (0: one look);
// returns the last difference.
ImageDifference CompareThumb(HWND viewer, ReferenceWindow& reference, int position,
                             DWORD timeoutMs = 10000);

}  // namespace driver
