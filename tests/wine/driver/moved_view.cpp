/*
 * Computes what the window is expected to show. ViewAtLine turns file bytes into formatted rows,
 * and PictureAfterMoves draws one full view and then the rows of later ones on a single canvas.
 */
#include "driver/moved_view.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace driver {

// The returned function holds its own copy of the bytes, so it may outlive the argument.
ByteAt BytesOf(const std::string& bytes) {
  return [bytes](int64_t offset) -> unsigned char {
    return offset >= 0 && offset < (int64_t)bytes.size() ? (unsigned char)bytes[(size_t)offset]
                                                        : 0;
  };
}

ExpectedView ViewAtLine(const std::string& header, long long fileSize, int64_t topLine,
                        const ByteAt& mainFile, const ByteAt& compareFile) {
  ExpectedView view;
  view.sizeText = SizeText(fileSize);
  view.header = header;
  for (int r = 0; r < kRows; ++r) {
    ExpectedRow& row = view.rows[r];
    const int64_t line = topLine + r;
    char text[16];
    std::snprintf(text, sizeof text, "%08x", (unsigned)(uint32_t)(line * kBytesPerRow));
    row.address = text;
    std::string rowBytes;
    for (int i = 0; i < kBytesPerRow; ++i) {
      const int64_t offset = line * kBytesPerRow + i;
      const unsigned char m = mainFile(offset);
      std::snprintf(text, sizeof text, "%02x", m);
      row.hex[i] = text;
      // With BytesOf, a byte past the end reads as 0, so it differs only from a nonzero byte.
      row.differs[i] = m != compareFile(offset);
      rowBytes += (char)m;
    }
    EXPECT_TRUE(IsPlainRow(rowBytes)) << "line " << line
                                      << " holds a byte that may begin a double-byte character";
    row.text = PlainRowText(rowBytes);
  }
  return view;
}

Image PictureAfterMoves(int width, int height, const ExpectedView& painted,
                        const std::vector<ExpectedView>& moves) {
  Canvas canvas(width, height, GetSysColor(COLOR_WINDOW));
  PaintView(canvas.dc, painted);
  // Nothing is cleared between moves, because remains of earlier rows belong to the expected
  // picture.
  for (const ExpectedView& view : moves) PaintRows(canvas.dc, view);
  return canvas.Picture();
}

}  // namespace driver
