// Pictures of what is on the screen and of what the test expects there,
// their pixel-by-pixel comparison, and BMP files of them.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

namespace driver {

// A 32-bit picture, top row first; each pixel 0x00RRGGBB.
struct Image {
  int width = 0;
  int height = 0;
  std::vector<uint32_t> pixels;

  uint32_t At(int x, int y) const { return pixels[(size_t)y * width + x]; }
};

// 0x00RRGGBB of a COLORREF (0x00BBGGRR).
uint32_t PixelOf(COLORREF colour);

// What the screen shows in `screenRect` (BitBlt from GetDC(NULL)).
Image CaptureScreen(const RECT& screenRect);
// The client area of a window, from its ClientToScreen origin.
Image CaptureClientArea(HWND window);
// The whole window, frame, caption and menu included (GetWindowRect).
Image CaptureWholeWindow(HWND window);

// A memory bitmap of 32 bits per pixel selected into a DC of its own, for
// drawing what a window is expected to show. The DC starts with the
// defaults of any new DC: system font, black text, white opaque background.
struct Canvas {
  HDC dc = NULL;
  HBITMAP bitmap = NULL;
  HGDIOBJ previousBitmap = NULL;
  void* bits = nullptr;
  int width = 0;
  int height = 0;

  Canvas(int width, int height, COLORREF fill);
  ~Canvas();
  Canvas(const Canvas&) = delete;
  Canvas& operator=(const Canvas&) = delete;

  Image Picture() const;  // what has been drawn so far
};

// The font that the program asks for its dump and header:
// CreateFontA(12, 0, 0, 0, 0, 0, 0, 0, 128 /*SHIFTJIS_CHARSET*/, 0, 0, 0,
// 0x31 /*FIXED_PITCH | FF_MODERN*/, ""). The caller deletes it.
HFONT CreateDumpFont();

// TextOutA of exactly `bytes` (NULs included) at (x, y) in `colour`.
void DrawBytes(HDC dc, int x, int y, const std::string& bytes, COLORREF colour = RGB(0, 0, 0));

struct ImageDifference {
  long count = 0;        // differing pixels (all of them when sizes differ)
  bool sizeDiffers = false;
  int firstX = -1, firstY = -1;  // first differing pixel in reading order
  uint32_t actual = 0, expected = 0;

  bool Same() const { return count == 0 && !sizeDiffers; }
};
// Compares the two pictures, only inside `area` when given.
ImageDifference CompareImages(const Image& actual, const Image& expected,
                              const RECT* area = nullptr);
std::string Describe(const ImageDifference& difference);

// Pixels of exactly `pixel` (0x00RRGGBB) in the picture, inside or
// outside the given rectangles.
struct PixelCount {
  long inside = 0;
  long outside = 0;
};
PixelCount CountPixels(const Image& image, uint32_t pixel, const std::vector<RECT>& rectangles);

// Writes a 32-bit bottom-up BMP file; a Unix path is mapped to Z:.
bool SaveBmp(const Image& image, const std::string& path);

}  // namespace driver
