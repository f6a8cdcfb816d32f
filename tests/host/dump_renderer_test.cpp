// The 20 dump rows: byte classes of the ANSI code pages, layout, colours of
// differing cells, and the character column with its double-byte pairs.
#include <string.h>

#include <string>
#include <utility>
#include <vector>

#include "test_support.h"

namespace {

using test::Address;
using test::Hex2;
using test::Row;

// Both ends belong to the range, so {0x81, 0x9F} includes 0x9F.
struct Range {
  int first;
  int last;
};

// One code page and the classes its 256 byte values should get. The three lists may overlap, since
// a byte can hold several classes: under 932, 0x81 is both lead and trail. When cpInfoAnswers is
// false, info is not handed over.
struct ClassCase {
  const char* name;
  UINT codePage;
  bool cpInfoAnswers;
  CPINFO info;
  std::vector<Range> lead, trail, kana;
};

// CPINFO lists lead bytes as first/last pairs ended by a zero pair. Clearing the structure first
// supplies that end mark after a short list.
CPINFO Info(UINT maxCharSize, std::vector<BYTE> leadRanges) {
  CPINFO info;
  memset(&info, 0, sizeof info);
  info.MaxCharSize = maxCharSize;
  // MAX_LEADBYTES is 12, so the six-range case fills the array and leaves no zero pair behind it;
  // code that reads the ranges has to stop at the array's end as well.
  for (size_t k = 0; k < leadRanges.size() && k < MAX_LEADBYTES; ++k) info.LeadByte[k] = leadRanges[k];
  return info;
}

// Yields the flag itself rather than a truth value, so the results for several lists can be joined
// with |.
int Expected(const std::vector<Range>& ranges, int value, int flag) {
  for (const Range& range : ranges) {
    if (value >= range.first && value <= range.last) return flag;
  }
  return 0;
}

TEST(ByteClasses, FollowTheAnsiCodePage) {
  const std::vector<Range> none;
  // Code pages outside the listed ones take their lead ranges from CPINFO, and a character size of
  // 2 makes 0x01 to 0xFE trail bytes. A character size of 1, as for 874, gives no classes even
  // though lead ranges are supplied.
  const ClassCase cases[] = {
      {"932", 932, false, {}, {{0x81, 0x9F}, {0xE0, 0xFC}}, {{0x40, 0x7E}, {0x80, 0xFC}}, {{0xA1, 0xDF}}},
      {"936", 936, false, {}, {{0x81, 0xFE}}, {{0x40, 0xFE}}, none},
      {"949", 949, false, {}, {{0x81, 0xFE}}, {{0x41, 0xFE}}, none},
      {"950", 950, false, {}, {{0x81, 0xFE}}, {{0x40, 0x7E}, {0xA1, 0xFE}}, none},
      {"1361", 1361, false, {}, {{0x81, 0xD3}, {0xD8, 0xDE}, {0xE0, 0xF9}}, {{0x31, 0x7E}, {0x81, 0xFE}}, none},
      // The listed code pages do not depend on what GetCPInfo says.
      {"932 with an odd GetCPInfo", 932, true, Info(2, {0x30, 0x31}),
       {{0x81, 0x9F}, {0xE0, 0xFC}}, {{0x40, 0x7E}, {0x80, 0xFC}}, {{0xA1, 0xDF}}},
      {"other multibyte", 20000, true, Info(2, {0x81, 0x84, 0xA1, 0xFE}),
       {{0x81, 0x84}, {0xA1, 0xFE}}, {{0x01, 0xFE}}, none},
      {"other multibyte, all six ranges", 20001, true,
       Info(2, {0x81, 0x82, 0x84, 0x85, 0x87, 0x88, 0x8A, 0x8B, 0x8D, 0x8E, 0x90, 0x91}),
       {{0x81, 0x82}, {0x84, 0x85}, {0x87, 0x88}, {0x8A, 0x8B}, {0x8D, 0x8E}, {0x90, 0x91}},
       {{0x01, 0xFE}}, none},
      {"other, character size 1", 874, true, Info(1, {0x81, 0xFE}), none, none, none},
      {"GetCPInfo fails", 20002, false, {}, none, none, none},
      {"1252", 1252, false, {}, none, none, none},
      {"1252 answered", 1252, true, Info(1, {}), none, none, none},
  };
  for (const ClassCase& c : cases) {
    SCOPED_TRACE(c.name);
    test::UseCodePage(c.codePage, c.cpInfoAnswers ? &c.info : nullptr);
    for (int value = 0; value < 256; ++value) {
      // Under 932 the value 0xB1 is in the trail range 0x80-0xFC and the kana range 0xA1-0xDF, so
      // kTrailByte | kKanaByte is expected. The comparison below is for equality, so an extra flag
      // fails as surely as a missing one.
      const int expected = Expected(c.lead, value, kLeadByte) | Expected(c.trail, value, kTrailByte) |
                           Expected(c.kana, value, kKanaByte);
      EXPECT_EQ(ByteClassesOf((BYTE)value), expected) << "byte " << Hex2((BYTE)value);
    }
  }
}

class DumpTest : public ::testing::Test {
 protected:
  void SetUp() override { test::ResetViewer(); }

  // Writes one byte of the main buffer at a line and a position of it,
  // counting lines from the buffer's start.
  void Poke(int line, int pos, BYTE value) { viewerState.mainBuffer[line * 16 + pos] = value; }
};

TEST_F(DumpTest, EmptyBuffersDrawTwentyRowsOfZeros) {
  viewerState.keptDC = test::FakeDC();
  const std::vector<Row> rows = test::DrawFrame(viewerState.keptDC);
  ASSERT_EQ(rows.size(), 20u);
  for (int r = 0; r < 20; ++r) {
    EXPECT_EQ(rows[r].dc, test::FakeDC());
    EXPECT_EQ(rows[r].address, Address(r * 16));
    for (int i = 0; i < 16; ++i) {
      EXPECT_EQ(rows[r].hex[i], "00");
      EXPECT_EQ(rows[r].hexColor[i], 0u);
    }
    // The string holds sixteen real NUL characters, which std::string counts in its length, so
    // this also checks the row's length of 19 with its three trailing blanks.
    EXPECT_EQ(rows[r].text, std::string(16, '\0') + "   ");
  }
  EXPECT_EQ(rows[19].address, "00000130");
  EXPECT_TRUE(host::colorCalls.empty());
}

TEST_F(DumpTest, RowsReadTheirLinesFromTheSpanStart) {
  for (int k = 0; k < kSpanBufferBytes; ++k) viewerState.mainBuffer[k] = test::PatternByte(k);
  memcpy(viewerState.compareBuffer, viewerState.mainBuffer, kSpanBufferBytes);

  struct ViewCase {
    int32_t topLine;
    int32_t spanStart;
    const char* firstAddress;
  };
  // The address comes from topLine alone, the bytes from its distance to spanStart. For {12499,
  // 12339} the first address is 12499 * 16 = 199,984 = 0x30D30, while the first byte is index 160
  // * 16 = 2,560.
  const ViewCase cases[] = {
      {0, 0, "00000000"},
      {8120, 8120, "0001fb80"},
      {26, 0, "000001a0"},
      {8146, 0, "0001fd20"},
      {8166, 0, "0001fe60"},
      {12499, 12339, "00030d30"},
      {134217727, 134217567, "7ffffff0"},  // the rows below pass 2^31
      {16363, 0, "0003feb0"},              // the largest view inside the buffers
  };
  for (const ViewCase& c : cases) {
    SCOPED_TRACE("topLine " + std::to_string(c.topLine) + ", spanStart " + std::to_string(c.spanStart));
    viewerState.topLine = c.topLine;
    viewerState.spanStart = c.spanStart;
    const std::vector<Row> rows = test::DrawFrame();
    ASSERT_EQ(rows.size(), 20u);
    EXPECT_EQ(rows[0].address, c.firstAddress);
    const int64_t d = (int64_t)c.topLine - c.spanStart;
    for (int r = 0; r < 20; ++r) {
      EXPECT_EQ(rows[r].address, Address((uint32_t)(c.topLine + r) * 16u));
      for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(rows[r].hex[i], Hex2(test::PatternByte((d + r) * 16 + i))) << "row " << r << " cell " << i;
      }
    }
    EXPECT_TRUE(host::colorCalls.empty());
  }
}

TEST_F(DumpTest, DifferingCellsAloneAreColoured) {
  for (int k = 0; k < 400; ++k) viewerState.mainBuffer[k] = viewerState.compareBuffer[k] = '.';
  // The first and last cell of the view, a row's end, a cell alone and two neighbours. The
  // neighbours show that a cell sets and restores the colour for itself, without merging runs.
  const std::pair<int, int> differing[] = {{0, 0}, {0, 15}, {5, 7}, {7, 3}, {7, 4}, {19, 15}};
  for (const auto& [row, cell] : differing) {
    Poke(row, cell, 0x41);
    viewerState.compareBuffer[row * 16 + cell] = 0x61;
  }

  const std::vector<Row> rows = test::DrawFrame();
  ASSERT_EQ(rows.size(), 20u);
  ASSERT_EQ(host::colorCalls.size(), 2 * std::size(differing));
  for (size_t k = 0; k < host::colorCalls.size(); ++k) {
    EXPECT_EQ(host::colorCalls[k].color, k % 2 == 0 ? 0x06C81Cu : 0u) << "colour change " << k;
    EXPECT_EQ(host::colorCalls[k].dc, test::FakeDC());
  }
  for (int r = 0; r < 20; ++r) {
    for (int i = 0; i < 16; ++i) {
      bool differs = false;
      for (const auto& [row, cell] : differing) differs = differs || (row == r && cell == i);
      EXPECT_EQ(rows[r].hex[i], differs ? "41" : "2e") << "row " << r << " cell " << i;
      EXPECT_EQ(rows[r].hexColor[i], differs ? 0x06C81Cu : 0u) << "row " << r << " cell " << i;
      EXPECT_EQ(rows[r].text[i], differs ? 'A' : '.') << "row " << r << " byte " << i;
    }
    EXPECT_EQ(rows[r].textColor, 0u) << "the character column is never coloured";
  }
}

TEST_F(DumpTest, ShorterComparisonFileColoursEveryNonZeroByteAfterIt) {
  test::TempDir dir;
  std::vector<BYTE> mainBytes(40, 0x31);
  // A zero beyond the comparison file's 20 bytes equals the zero that its buffer holds there, so
  // this one cell stays uncoloured.
  mainBytes[30] = 0;
  test::SetPath(viewerState.mainPath, dir.Write("main.bin", mainBytes));
  test::SetPath(viewerState.comparePath, dir.Write("compare.bin", std::vector<BYTE>(20, 0x31)));
  ReloadSpans(0);

  const std::vector<Row> rows = test::DrawFrame();
  ASSERT_EQ(rows.size(), 20u);
  // Offsets 40 to 47 lie past the end of both files, where both buffers hold zero and nothing is
  // coloured.
  for (int k = 0; k < 48; ++k) {
    const bool differs = k >= 20 && k < 40 && k != 30;
    EXPECT_EQ(rows[k / 16].hexColor[k % 16], differs ? 0x06C81Cu : 0u) << "offset " << k;
  }
  // Offsets 20 to 39 are 20 cells; without the zero at 30 that leaves 19, each with two colour
  // calls.
  EXPECT_EQ(host::colorCalls.size(), 2u * 19u);
}

// Character column of one byte value alone between zeros, outside any pair.
TEST_F(DumpTest, SingleBytesKeptOrReplacedByCodePage) {
  // Values in kept are expected to be drawn unchanged, the rest as NUL. Under 932 the single-byte
  // kana 0xA1-0xDF join printable ASCII.
  struct SingleCase {
    UINT codePage;
    std::vector<Range> kept;
  };
  const SingleCase cases[] = {
      {932, {{0x20, 0x7E}, {0xA1, 0xDF}}},
      {1252, {{0x20, 0x7E}}},
      {936, {{0x20, 0x7E}}},
  };
  for (const SingleCase& c : cases) {
    test::UseCodePage(c.codePage);
    for (int value = 0; value < 256; ++value) {
      // Clears the previous value's bytes, so the byte after each poked one is zero. Zero is no
      // trail byte, so a lead value such as 0x82 finds no partner and is replaced.
      memset(viewerState.mainBuffer, 0, 400);
      Poke(0, 5, (BYTE)value);
      Poke(1, 0, (BYTE)value);  // first byte of a row, after a row that took nothing
      const std::vector<Row> rows = test::DrawFrame();
      ASSERT_EQ(rows.size(), 20u);
      const char shown = Expected(c.kept, value, 1) ? (char)value : '\0';
      std::string expected(16, '\0');
      expected[5] = shown;
      EXPECT_EQ(rows[0].text, expected + "   ") << "code page " << c.codePage << ", byte " << Hex2((BYTE)value);
      expected[5] = '\0';
      expected[0] = shown;
      EXPECT_EQ(rows[1].text, expected + "   ") << "code page " << c.codePage << ", byte " << Hex2((BYTE)value);
      EXPECT_EQ(rows[0].hex[5], Hex2((BYTE)value));
    }
  }
}

struct Byte {
  int line;
  int pos;
  BYTE value;
};

struct PairCase {
  const char* name;
  UINT codePage;
  std::vector<Byte> bytes;  // on a background of '.'
  int32_t topLine;          // with spanStart 0
  std::vector<std::pair<int, std::string>> rows;  // row and its whole text
};

// A row text of '.' with some bytes set, `width` 16 or 17, and the blanks.
std::string Text(std::vector<std::pair<int, BYTE>> set, int width = 16) {
  // Width 17 is for a row that also draws the next line's first byte as the second half of a pair;
  // position 16 may be set only then. A value of 0 puts a NUL over the dot.
  std::string text(width, '.');
  for (const auto& [pos, value] : set) text[pos] = (char)value;
  return text + "   ";
}

TEST_F(DumpTest, DoubleByteCharactersInTheCharacterColumn) {
  const PairCase cases[] = {
      {"pair inside a row", 932, {{0, 4, 0x82}, {0, 5, 0xA0}}, 0,
       {{0, Text({{4, 0x82}, {5, 0xA0}})}, {1, Text({})}}},
      {"lead before a blank", 932, {{0, 4, 0x82}, {0, 5, 0x20}}, 0,
       {{0, Text({{4, 0}, {5, ' '}})}}},
      {"lead at the row's end", 932, {{0, 3, 0x82}, {0, 15, 0x82}, {1, 0, 0x0A}}, 0,
       {{0, Text({{3, 0}, {15, 0}})}, {1, Text({{0, 0}})}}},
      {"pair into the next line", 932, {{0, 15, 0x82}, {1, 0, 0xA0}}, 0,
       {{0, Text({{15, 0x82}, {16, 0xA0}}, 17)}, {1, Text({{0, 0}})}, {2, Text({})}}},
      {"pair at 14 and 15 takes nothing", 932, {{0, 14, 0x82}, {0, 15, 0xA0}, {1, 0, 0xB1}}, 0,
       {{0, Text({{14, 0x82}, {15, 0xA0}})}, {1, Text({{0, 0xB1}})}}},
      {"carried flag survives a pair", 932,
       {{3, 15, 0x88}, {4, 0, 0x9F}, {4, 1, 0x40}, {4, 2, 'x'}, {4, 15, 'y'}, {5, 0, 0x41}, {6, 0, 0x41}}, 0,
       {{3, Text({{15, 0x88}, {16, 0x9F}}, 17)},
        {4, Text({{0, 0x9F}, {1, 0x40}, {2, 'x'}, {15, 'y'}})},
        {5, Text({{0, 0}})},
        {6, Text({{0, 0x41}})}}},
      {"carried kana is replaced", 932, {{1, 15, 0x82}, {2, 0, 0xB1}}, 0,
       {{1, Text({{15, 0x82}, {16, 0xB1}}, 17)}, {2, Text({{0, 0}})}, {3, Text({})}}},
      {"kana in the first row stays", 932, {{1, 15, 0x82}, {2, 0, 0xB1}}, 2,
       {{0, Text({{0, 0xB1}})}}},
      {"trail in the first row stays", 932, {{0, 15, 0x82}, {1, 0, 0x40}}, 1,
       {{0, Text({{0, 0x40}})}}},
      {"row 19 takes the byte after the view", 932, {{19, 15, 0x82}, {20, 0, 0xA0}}, 0,
       {{18, Text({})}, {19, Text({{15, 0x82}, {16, 0xA0}}, 17)}}},
      {"single-byte code page", 1252, {{0, 4, 0x82}, {0, 5, 0xA0}, {0, 15, 0x82}, {1, 0, 0xB1}}, 0,
       {{0, Text({{4, 0}, {5, 0}, {15, 0}})}, {1, Text({{0, 0}})}}},
      {"other multibyte code page straddles", 936, {{0, 15, 0x81}, {1, 0, 0x40}, {1, 1, 0x81}, {1, 2, 0x20}}, 0,
       {{0, Text({{15, 0x81}, {16, 0x40}}, 17)}, {1, Text({{0, 0}, {1, 0}, {2, ' '}})}}},
  };
  for (const PairCase& c : cases) {
    SCOPED_TRACE(c.name);
    test::ResetViewer(c.codePage);
    memset(viewerState.mainBuffer, '.', 24 * 16);
    for (const Byte& b : c.bytes) Poke(b.line, b.pos, b.value);
    viewerState.topLine = c.topLine;
    const std::vector<Row> rows = test::DrawFrame();
    ASSERT_EQ(rows.size(), 20u);
    for (const auto& [r, text] : c.rows) {
      EXPECT_EQ(rows[r].text, text) << "row " << r;
    }
  }
}

// The largest view that navigation produces: its last byte read is index
// 130,976, the look-ahead of row 19, and nothing after it is read.
TEST_F(DumpTest, LargestNavigatedViewReadsUpToIndex130976) {
  test::ResetViewer(932);
  for (int k = 0; k < kSpanBufferBytes; ++k) {
    const BYTE inside = (BYTE)(0x20 + k % 0x5F);  // never 0xEE
    // Past the last index that may be read the buffers hold 0xEE and 0x11, so reading there would
    // show up either as text or as a colour change.
    viewerState.mainBuffer[k] = k <= 130976 ? inside : 0xEE;
    viewerState.compareBuffer[k] = k <= 130976 ? inside : 0x11;
  }
  // (8166 + 19) * 16 + 15 = 130,975 is the last cell of row 19. Both buffers get the same pair, so
  // it causes no colour change.
  viewerState.mainBuffer[130975] = viewerState.compareBuffer[130975] = 0x82;
  viewerState.mainBuffer[130976] = viewerState.compareBuffer[130976] = 0xA0;
  viewerState.spanStart = 0;
  viewerState.topLine = 8166;

  const std::vector<Row> rows = test::DrawFrame();
  ASSERT_EQ(rows.size(), 20u);
  EXPECT_EQ(rows[19].text.size(), 20u);
  EXPECT_EQ(rows[19].text.substr(15, 2), "\x82\xA0") << "index 130,976 is drawn as the pair's second half";
  EXPECT_EQ(rows[19].hex[15], "82");
  for (const host::TextCall& call : host::textCalls) {
    EXPECT_EQ(call.bytes.find('\xEE'), std::string::npos) << call.bytes;
    EXPECT_NE(call.bytes, "ee");
  }
  EXPECT_TRUE(host::colorCalls.empty()) << "no byte past index 130,976 was compared";
}

// Views whose bytes would lie outside the buffers draw zeros there.
TEST_F(DumpTest, BytesOutsideTheBuffersReadAsZero) {
  test::ResetViewer(932);
  memset(viewerState.mainBuffer, 0x41, kSpanBufferBytes);
  memset(viewerState.compareBuffer, 0x42, kSpanBufferBytes);
  // Would pair with the buffer's last byte if the byte after it were read.
  viewerState.mainBuffer[kSpanBufferBytes - 1] = 0x82;
  viewerState.compareBuffer[0] = 0xA0;

  struct OutsideCase {
    int32_t topLine;
    int32_t spanStart;
  };
  // The distances are -5, -1, 16363, 16364, 20000 and -199995. At -5 rows 0 to 4 lie before the
  // buffers and row 5 starts at index 0; at 20000 and -199995 no cell is inside.
  const OutsideCase cases[] = {{100, 105}, {0, 1}, {16363, 0}, {16364, 0}, {20000, 0}, {5, 200000}};
  for (const OutsideCase& c : cases) {
    const int64_t d = (int64_t)c.topLine - c.spanStart;
    SCOPED_TRACE("topLine - spanStart = " + std::to_string(d));
    viewerState.topLine = c.topLine;
    viewerState.spanStart = c.spanStart;
    const std::vector<Row> rows = test::DrawFrame();
    ASSERT_EQ(rows.size(), 20u);
    size_t differing = 0;
    for (int r = 0; r < 20; ++r) {
      EXPECT_EQ(rows[r].address, Address((uint32_t)(c.topLine + r) * 16u));
      for (int i = 0; i < 16; ++i) {
        const int64_t index = (d + r) * 16 + i;
        const bool inside = index >= 0 && index < kSpanBufferBytes;
        const BYTE m = inside ? viewerState.mainBuffer[index] : 0;
        EXPECT_EQ(rows[r].hex[i], Hex2(m)) << "row " << r << " cell " << i;
        // Inside, the two bytes were made unequal at every index; outside, both sides read as zero
        // and match.
        EXPECT_EQ(rows[r].hexColor[i], inside ? 0x06C81Cu : 0u) << "row " << r << " cell " << i;
        differing += inside;
      }
      // 16 characters and three blanks: the lead byte at the buffer's end took no 17th character.
      EXPECT_EQ(rows[r].text.size(), 19u) << "row " << r;
    }
    EXPECT_EQ(host::colorCalls.size(), 2 * differing);
  }
}

}  // namespace
