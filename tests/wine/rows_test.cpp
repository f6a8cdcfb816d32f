// The dump rows as the main window shows them: hex cells in the difference
// colour exactly where the files differ, and the character column with
// Shift-JIS characters drawn whole.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "driver/viewer_test.h"

namespace {

using namespace driver;

// 320 bytes of printable text: the 20 rows of the first view.
std::string PrintableRows() {
  return Repeated("Rows of text, 16 bytes each; line after line. ", 320);
}

class Rows : public ViewerTest {
 protected:
  // The pure difference colour appears inside every differing cell and
  // nowhere else in the capture.
  void ExpectDifferenceColourOnlyIn(const Image& capture, const ExpectedView& view) {
    const std::vector<RECT> cells = DifferingCellRects(view);
    const uint32_t green = PixelOf(kDifferenceColour);
    EXPECT_EQ(CountPixels(capture, green, cells).outside, 0)
        << "difference colour outside the differing cells";
    for (const RECT& cell : cells) {
      EXPECT_GT(CountPixels(capture, green, {cell}).inside, 0)
          << "no difference colour in the cell at (" << cell.left << ", " << cell.top << ")";
    }
  }
};

TEST_F(Rows, OnlyTheDifferingHexCellsCarryTheDifferenceColour) {
  std::string main = PrintableRows();
  std::string other = main;
  // First and last cell of a row, a row's last and the next row's first,
  // the last byte of the view, and a letter against its lower case.
  for (size_t offset : {0u, 15u, 16u, 47u, 100u, 255u, 300u, 319u}) other[offset] ^= 0x5A;
  main[130] = 'A';
  other[130] = 'a';
  Write("main.bin", main);
  Write("other.bin", other);
  HWND window = StartWithComparison("main.bin", "other.bin");
  ASSERT_NE(window, (HWND)NULL);

  ExpectedView view = ViewOfFiles("main.bin", main.size(), main, other);
  view.sizeText = "319 Hex 13f";
  EXPECT_EQ(DifferingCellRects(view).size(), 9u);
  const Image capture = ExpectClientShows(window, view);
  ExpectDifferenceColourOnlyIn(capture, view);
  ExpectClosesWithExitCode0(window);
}

TEST_F(Rows, ShorterComparisonFileColoursEveryNonZeroByteBeyondItsEnd) {
  std::string main = PrintableRows().substr(0, 200);
  for (size_t offset = 3; offset < main.size(); offset += 7) main[offset] = '\0';
  const std::string other = main.substr(0, 70);
  Write("main.bin", main);
  Write("short.bin", other);
  HWND window = StartWithComparison("main.bin", "short.bin");
  ASSERT_NE(window, (HWND)NULL);

  ExpectedView view = ViewOfFiles("main.bin", main.size(), main, other);
  view.sizeText = "199 Hex c7";
  size_t nonZeroBeyond = 0;
  for (size_t offset = 70; offset < main.size(); ++offset) nonZeroBeyond += main[offset] != 0;
  EXPECT_EQ(DifferingCellRects(view).size(), nonZeroBeyond);
  const Image capture = ExpectClientShows(window, view);
  ExpectDifferenceColourOnlyIn(capture, view);
  ExpectClosesWithExitCode0(window);
}

// Rows with Shift-JIS text, spelled out with what the character column
// must hold, and drawn by the test with the same font request.
struct SjisRow {
  std::string bytes;  // the row's 16 bytes in the file
  std::string shown;  // its character column: 16 or 17 bytes and 3 blanks
};

const std::string kNul(1, '\0');

const SjisRow kSjisRows[] = {
    // hiragana あい, kanji 漢字, half-width kana ｱｲｳ: drawn as they are
    {"ABC\x82\xa0\x82\xa2\x8a\xbf\x8e\x9a\xb1\xb2\xb3xy",
     "ABC\x82\xa0\x82\xa2\x8a\xbf\x8e\x9a\xb1\xb2\xb3xy   "},
    // 亜 (88 9F) straddles into the next line: 17 bytes and the blanks
    {"Straddle here: \x88", "Straddle here: \x88\x9f   "},
    // ... where its trail byte, which begins no pair, is shown as nothing
    {"\x9f carried trail!", kNul + " carried trail!   "},
    // a lead byte before a blank, bytes that stand for nothing, the kana
    // punctuation and ｿ, and ア (83 41)
    {"\x82 \xa0\xfd\xfe\xff\x7f\x80\xa1\xdf\x83\x41ok!!",
     kNul + " " + std::string(6, '\0') + "\xa1\xdf\x83\x41ok!!   "},
    // 日本語のテキスト
    {"\x93\xfa\x96\x7b\x8c\xea\x82\xcc\x83\x65\x83\x4c\x83\x58\x83\x67",
     "\x93\xfa\x96\x7b\x8c\xea\x82\xcc\x83\x65\x83\x4c\x83\x58\x83\x67   "},
    // ﾊﾝｶｸ ｶﾀｶﾅ ﾃｷｽﾄ!
    {"\xca\xdd\xb6\xb8 \xb6\xc0\xb6\xc5 \xc3\xb7\xbd\xc4!!",
     "\xca\xdd\xb6\xb8 \xb6\xc0\xb6\xc5 \xc3\xb7\xbd\xc4!!   "},
    {"plain text row 6", "plain text row 6   "},
    // 亜 straddles again; the next row begins with the pair 9F 40, which
    // leaves the straddle pending, so the row after that loses its first
    // byte, the trail byte A, although nothing took it.
    {"Second straddle\x88", "Second straddle\x88\x9f   "},
    {"\x9f\x40 a pair first.", "\x9f\x40 a pair first.   "},
    {"A lost its place", kNul + " lost its place   "},
};

TEST_F(Rows, ShiftJisTextLooksLikeTheSameBytesDrawnWithTheSameFont) {
  std::string main;
  for (const SjisRow& row : kSjisRows) {
    ASSERT_EQ(row.bytes.size(), 16u) << row.bytes;
    ASSERT_TRUE(row.shown.size() == 19u || row.shown.size() == 20u) << row.shown;
    main += row.bytes;
  }
  main += Repeated("filler rows ... ", 320 - 16 - main.size());
  // The last row ends in a lead byte whose trail is the first byte after
  // the view: あ (82 A0).
  main += "row 19 ends in \x82";
  main += "\xa0 after the view";
  ASSERT_EQ(main.size(), 336u);
  std::string other = main;
  for (size_t offset : {3u, 4u, 40u, 64u, 65u, 80u, 319u, 320u}) other[offset] ^= 0x11;
  Write("sjis.bin", main);
  Write("other.bin", other);
  HWND window = StartWithComparison("sjis.bin", "other.bin");
  ASSERT_NE(window, (HWND)NULL);

  // A compact window for the picture below; the resize repaints it all.
  ASSERT_TRUE(ResizeWindow(window, 480, 340));
  ExpectedView view = ViewOfFiles("sjis.bin", main.size(), main, other);
  view.sizeText = "335 Hex 14f";
  for (size_t r = 0; r < sizeof kSjisRows / sizeof kSjisRows[0]; ++r) {
    view.rows[r].text = kSjisRows[r].shown;
  }
  view.rows[19].text = "row 19 ends in \x82\xa0   ";
  EXPECT_EQ(DifferingCellRects(view).size(), 7u);  // offset 320 lies beyond the view
  const Image capture = ExpectClientShows(window, view);
  ExpectDifferenceColourOnlyIn(capture, view);

  // The picture of the program for its README.
  if (const char* screenshot = std::getenv("VIEWER_SCREENSHOT")) {
    EXPECT_TRUE(SaveBmp(CaptureWholeWindow(window), screenshot))
        << "cannot write " << screenshot;
  }
  ExpectClosesWithExitCode0(window);
}

}  // namespace
