/*
 * Brings screen captures and expected drawings into one form, an Image of 0x00RRGGBB pixels, so
 * that they can be compared value by value. Both pass through a Canvas, whose DIB memory GDI draws
 * into and Picture copies out. An Image owns its pixels and outlives the canvas it came from. The
 * comparison, the pixel count and the BMP writer work on Images alone.
 */
#include "driver/image.h"

#include <cstdio>
#include <cstring>

#include "driver/driver_options.h"

namespace driver {

// Red and blue change places: RGB(28, 200, 6) is 0x0006C81C as a COLORREF and becomes 0x001CC806.
uint32_t PixelOf(COLORREF colour) {
  return ((uint32_t)GetRValue(colour) << 16) | ((uint32_t)GetGValue(colour) << 8) |
         GetBValue(colour);
}

namespace {

BITMAPINFO TopDownInfo(int width, int height) {
  BITMAPINFO info = {};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = -height;  // top row first
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  return info;
}

// At 32 bits per pixel the rows have no padding, so the bits can be read as one run of width *
// height values.
Image ImageFromBits(const void* bits, int width, int height) {
  Image image;
  image.width = width;
  image.height = height;
  image.pixels.resize((size_t)width * height);
  const uint32_t* source = static_cast<const uint32_t*>(bits);
  // The top byte carries no colour in a BI_RGB bitmap; clearing it keeps it from showing up as a
  // difference.
  for (size_t i = 0; i < image.pixels.size(); ++i) image.pixels[i] = source[i] & 0x00FFFFFF;
  return image;
}

}  // namespace

Canvas::Canvas(int w, int h, COLORREF fill) : width(w), height(h) {
  HDC screen = GetDC(NULL);
  dc = CreateCompatibleDC(screen);
  ReleaseDC(NULL, screen);
  BITMAPINFO info = TopDownInfo(width, height);
  bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, NULL, 0);
  // The DC's first bitmap is kept because the destructor has to select it again.
  previousBitmap = SelectObject(dc, bitmap);
  RECT all = {0, 0, width, height};
  HBRUSH brush = CreateSolidBrush(fill);
  FillRect(dc, &all, brush);
  DeleteObject(brush);
}

Canvas::~Canvas() {
  // A bitmap cannot be deleted properly while it is selected, so the order is deselect, delete the
  // bitmap, delete the DC.
  SelectObject(dc, previousBitmap);
  DeleteObject(bitmap);
  DeleteDC(dc);
}

Image Canvas::Picture() const {
  // GDI may batch drawing calls; without the flush the last ones could be absent from `bits`.
  GdiFlush();
  return ImageFromBits(bits, width, height);
}

Image CaptureScreen(const RECT& screenRect) {
  const int width = screenRect.right - screenRect.left;
  const int height = screenRect.bottom - screenRect.top;
  // An empty or inverted rectangle gives an empty Image, since no DIB of that size can be made.
  if (width <= 0 || height <= 0) return Image();
  Canvas canvas(width, height, RGB(0, 0, 0));
  HDC screen = GetDC(NULL);
  BitBlt(canvas.dc, 0, 0, width, height, screen, screenRect.left, screenRect.top, SRCCOPY);
  ReleaseDC(NULL, screen);
  return canvas.Picture();
}

// The pixels come from the screen, so a window lying over this one is captured with it.
Image CaptureClientArea(HWND window) {
  RECT client = {};
  GetClientRect(window, &client);
  POINT origin = {0, 0};
  ClientToScreen(window, &origin);
  // A client rectangle starts at (0, 0), so its right and bottom are the width and height: 640 x
  // 480 at (100, 50) becomes (100, 50, 740, 530).
  RECT onScreen = {origin.x, origin.y, origin.x + client.right, origin.y + client.bottom};
  return CaptureScreen(onScreen);
}

Image CaptureWholeWindow(HWND window) {
  RECT bounds = {};
  GetWindowRect(window, &bounds);
  return CaptureScreen(bounds);
}

HFONT CreateDumpFont() {
  return CreateFontA(12, 0, 0, 0, 0, 0, 0, 0, 128, 0, 0, 0, 0x31, "");
}

void DrawBytes(HDC dc, int x, int y, const std::string& bytes, COLORREF colour) {
  const COLORREF previous = SetTextColor(dc, colour);
  // The explicit length makes NULs part of the text instead of its end.
  TextOutA(dc, x, y, bytes.data(), (int)bytes.size());
  SetTextColor(dc, previous);
}

ImageDifference CompareImages(const Image& actual, const Image& expected, const RECT* area) {
  ImageDifference difference;
  if (actual.width != expected.width || actual.height != expected.height) {
    difference.sizeDiffers = true;
    // No pixel is compared here. With an empty expected picture the count is 0, and only
    // sizeDiffers keeps Same() false.
    difference.count = (long)expected.pixels.size();
    return difference;
  }
  RECT bounds = {0, 0, actual.width, actual.height};
  if (area != nullptr) {
    // Clipping to the picture keeps At() within `pixels`. An area wholly outside leaves nothing to
    // compare, and the result is then Same().
    IntersectRect(&bounds, &bounds, area);
  }
  for (int y = bounds.top; y < bounds.bottom; ++y) {
    for (int x = bounds.left; x < bounds.right; ++x) {
      if (actual.At(x, y) == expected.At(x, y)) continue;
      if (difference.count++ == 0) {
        difference.firstX = x;
        difference.firstY = y;
        difference.actual = actual.At(x, y);
        difference.expected = expected.At(x, y);
      }
    }
  }
  return difference;
}

std::string Describe(const ImageDifference& difference) {
  if (difference.sizeDiffers) return "the pictures differ in size";
  if (difference.count == 0) return "the pictures are the same";
  char text[160];
  std::snprintf(text, sizeof text,
                "%ld pixels differ; the first at (%d, %d): 0x%06x on screen, 0x%06x expected",
                difference.count, difference.firstX, difference.firstY,
                (unsigned)difference.actual, (unsigned)difference.expected);
  return text;
}

PixelCount CountPixels(const Image& image, uint32_t pixel, const std::vector<RECT>& rectangles) {
  PixelCount count;
  for (int y = 0; y < image.height; ++y) {
    for (int x = 0; x < image.width; ++x) {
      if (image.At(x, y) != pixel) continue;
      const POINT point = {x, y};
      bool inside = false;
      // PtInRect leaves out the right and bottom edges; a pixel in several overlapping rectangles
      // still counts once.
      for (const RECT& rectangle : rectangles) inside = inside || PtInRect(&rectangle, point);
      ++(inside ? count.inside : count.outside);
    }
  }
  return count;
}

bool SaveBmp(const Image& image, const std::string& path) {
  if (image.width <= 0 || image.height <= 0) return false;
  // Four bytes per pixel make each row a multiple of 4, so the padding that BMP rows otherwise
  // need is zero.
  const DWORD rowBytes = (DWORD)image.width * 4;
  const DWORD dataBytes = rowBytes * (DWORD)image.height;
  BITMAPFILEHEADER file = {};
  BITMAPINFOHEADER info = {};
  file.bfType = 0x4D42;  // "BM"
  // The pixels start after both headers, at 14 + 40 = 54.
  file.bfOffBits = sizeof file + sizeof info;
  file.bfSize = file.bfOffBits + dataBytes;
  info.biSize = sizeof info;
  info.biWidth = image.width;
  info.biHeight = image.height;  // bottom-up, as every reader expects
  info.biPlanes = 1;
  info.biBitCount = 32;
  info.biCompression = BI_RGB;
  info.biSizeImage = dataBytes;

  FILE* out = std::fopen(WindowsPathOf(path).c_str(), "wb");
  if (out == nullptr) return false;
  bool ok = std::fwrite(&file, sizeof file, 1, out) == 1 && std::fwrite(&info, sizeof info, 1, out) == 1;
  // The Image has its top row first and the file its bottom row first, so rows are written from
  // the last up; the first failed write ends the loop.
  for (int y = image.height - 1; ok && y >= 0; --y) {
    ok = std::fwrite(&image.pixels[(size_t)y * image.width], rowBytes, 1, out) == 1;
  }
  // fclose comes first so that the file is closed even after a failed write; its result counts
  // because buffered data may only be written then.
  return std::fclose(out) == 0 && ok;
}

}  // namespace driver
