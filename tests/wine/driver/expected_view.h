// What the program's main window should show, built from what the test
// knows about the files it wrote, and drawn the way the window draws it.
//
// The client area is painted in this order, and the expectation follows
// the same order because a glyph may reach beyond its cell and what was
// drawn stays until something covers it:
//   1. the background, in the window colour;
//   2. the size text "%d Hex %x" of size - 1 at (260, 3);
//   3. the 20 rows: address "%08x" at (0, 18 + 12r), hex cells "%02x" at
//      (54 + 16i, 18 + 12r), black or, where the main byte differs from
//      the comparison byte, the difference colour; the character column at
//      (320, 18 + 12r);
//   4. the command line at (40, 3).
// All in the dump font (CreateDumpFont), black unless said otherwise.
#pragma once

#include <windows.h>

#include <array>
#include <string>
#include <vector>

#include "driver/image.h"

namespace driver {

constexpr COLORREF kDifferenceColour = RGB(28, 200, 6);
enum : int {
  kRows = 20,
  kBytesPerRow = 16,
  kHeaderY = 3,
  kHeaderX = 40,
  kSizeTextX = 260,
  kFirstRowY = 18,
  kRowHeight = 12,
  kHexX = 54,
  kHexCellWidth = 16,
  kCharColumnX = 320,
};

struct ExpectedRow {
  std::string address;                     // 8 bytes
  std::array<std::string, 16> hex;         // 2 bytes each
  std::array<bool, 16> differs = {};       // drawn in the difference colour
  std::string text;                        // the character column, 19 or 20 bytes
};

struct ExpectedView {
  std::string sizeText;  // e.g. "255 Hex ff"
  std::string header;    // the command line as WinMain received it
  std::array<ExpectedRow, kRows> rows;
};

// "%d Hex %x" of fileSize - 1, as a 32-bit value.
std::string SizeText(long long fileSize);

// The character column of a row whose 16 bytes (and the next line's
// first byte, unused here) hold only printable ASCII (20-7E), half-width
// kana (A1-DF) and bytes shown as nothing (00-1F, 7F, 80, A0, FD-FF):
// those are kept, these become NUL; three blanks follow. Rows with
// Shift-JIS double-byte characters, and the rows after one whose last
// byte begins a character, are spelled out by their tests.
std::string PlainRowText(const std::string& sixteenBytes);
// True when PlainRowText describes the row: no byte in it can begin a
// double-byte character (81-9F, E0-FC).
bool IsPlainRow(const std::string& sixteenBytes);

// The view of two files at `topLine` 0 after the first load: the main
// file's bytes (zeros past its end), compared with the comparison file's
// (zeros past its end, or everywhere when it could not be opened). Every
// row's text is PlainRowText; the test replaces the text of rows that
// hold double-byte characters.
ExpectedView ViewOfFiles(const std::string& header, long long fileSize,
                         const std::string& mainBytes, const std::string& compareBytes);

// Draws the view into `dc` in the order above; the caller has filled the
// background.
void PaintView(HDC dc, const ExpectedView& view);

// Draws only the 20 rows of `view`, as a move does.
void PaintRows(HDC dc, const ExpectedView& view);

// A picture of the client area (width x height) showing `view`.
Image PictureOfView(int width, int height, const ExpectedView& view);

// The rectangles of the hex cells that are drawn in the difference colour
// (each 2 half-width cells wide, one row high).
std::vector<RECT> DifferingCellRects(const ExpectedView& view);

}  // namespace driver
