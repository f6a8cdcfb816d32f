/*
 * Turns the bytes of two files into the strings and difference flags of the 20 rows, then draws
 * them with GDI into any DC. ViewOfFiles builds the view, and a test may change it before
 * PictureOfView paints it on a fresh canvas. Painting and DifferingCellRects compute cell
 * positions from the same constants, so the rectangles match the drawn cells.
 */
#include "driver/expected_view.h"

#include <cstdio>

namespace driver {

std::string SizeText(long long fileSize) {
  // Keeps the low 32 bits: size 256 gives "255 Hex ff", and size 0 gives "-1 Hex ffffffff".
  const int last = (int)(unsigned)(fileSize - 1);
  char text[32];
  std::snprintf(text, sizeof text, "%d Hex %x", last, (unsigned)last);
  return text;
}

namespace {
bool KeptAlone(unsigned char b) { return (b >= 0x20 && b <= 0x7E) || (b >= 0xA1 && b <= 0xDF); }
bool MayBeginPair(unsigned char b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); }
}  // namespace

bool IsPlainRow(const std::string& sixteenBytes) {
  for (size_t i = 0; i < 16 && i < sixteenBytes.size(); ++i) {
    if (MayBeginPair((unsigned char)sixteenBytes[i])) return false;
  }
  return true;
}

std::string PlainRowText(const std::string& sixteenBytes) {
  // Starting from NULs keeps every byte in its own column: a byte that is not kept, or is absent
  // from a short row, stays NUL. The result is 16 + 3 = 19 bytes.
  std::string text(16, '\0');
  for (size_t i = 0; i < 16 && i < sixteenBytes.size(); ++i) {
    const unsigned char b = (unsigned char)sixteenBytes[i];
    if (KeptAlone(b)) text[i] = (char)b;
  }
  return text + "   ";
}

ExpectedView ViewOfFiles(const std::string& header, long long fileSize,
                         const std::string& mainBytes, const std::string& compareBytes) {
  ExpectedView view;
  view.sizeText = SizeText(fileSize);
  view.header = header;
  // Past its end a file reads as zeros, so a main byte 00 beyond the end of the comparison file is
  // no difference, but 41 there is one.
  auto byteAt = [](const std::string& bytes, size_t index) -> unsigned char {
    return index < bytes.size() ? (unsigned char)bytes[index] : 0;
  };
  for (int r = 0; r < kRows; ++r) {
    ExpectedRow& row = view.rows[r];
    char text[16];
    // The last row, r = 19, gives 19 * 16 = 304, or "00000130".
    std::snprintf(text, sizeof text, "%08x", (unsigned)(r * kBytesPerRow));
    row.address = text;
    std::string rowBytes;
    for (int i = 0; i < kBytesPerRow; ++i) {
      const size_t index = (size_t)r * kBytesPerRow + i;
      const unsigned char m = byteAt(mainBytes, index);
      std::snprintf(text, sizeof text, "%02x", m);
      row.hex[i] = text;
      row.differs[i] = m != byteAt(compareBytes, index);
      rowBytes += (char)m;
    }
    row.text = PlainRowText(rowBytes);
  }
  return view;
}

void PaintRows(HDC dc, const ExpectedView& view) {
  // PaintRows makes its own font because it can also be called without PaintView.
  HFONT font = CreateDumpFont();
  HGDIOBJ previous = SelectObject(dc, font);
  for (int r = 0; r < kRows; ++r) {
    const ExpectedRow& row = view.rows[r];
    const int y = kFirstRowY + kRowHeight * r;
    DrawBytes(dc, 0, y, row.address);
    for (int i = 0; i < kBytesPerRow; ++i) {
      DrawBytes(dc, kHexX + kHexCellWidth * i, y, row.hex[i],
                row.differs[i] ? kDifferenceColour : RGB(0, 0, 0));
    }
    DrawBytes(dc, kCharColumnX, y, row.text);
  }
  // The font must be out of the DC before it is deleted.
  SelectObject(dc, previous);
  DeleteObject(font);
}

void PaintView(HDC dc, const ExpectedView& view) {
  HFONT font = CreateDumpFont();
  HGDIOBJ previous = SelectObject(dc, font);
  DrawBytes(dc, kSizeTextX, kHeaderY, view.sizeText);
  // PaintRows puts back the font it found selected, so the header below is still drawn in the dump
  // font.
  PaintRows(dc, view);
  DrawBytes(dc, kHeaderX, kHeaderY, view.header);
  SelectObject(dc, previous);
  DeleteObject(font);
}

Image PictureOfView(int width, int height, const ExpectedView& view) {
  Canvas canvas(width, height, GetSysColor(COLOR_WINDOW));
  PaintView(canvas.dc, view);
  return canvas.Picture();
}

std::vector<RECT> DifferingCellRects(const ExpectedView& view) {
  std::vector<RECT> cells;
  for (int r = 0; r < kRows; ++r) {
    for (int i = 0; i < kBytesPerRow; ++i) {
      if (!view.rows[r].differs[i]) continue;
      const int x = kHexX + kHexCellWidth * i;
      const int y = kFirstRowY + kRowHeight * r;
      // The 12 pixels cover the two digits but not the 4 pixel gap before the next cell. Row 0,
      // cell 1 gives x 70 to 82 and y 18 to 30, right and bottom excluded.
      cells.push_back(RECT{x, y, x + 12, y + kRowHeight});
    }
  }
  return cells;
}

}  // namespace driver
