// The view's screen without a terminal: for small pairs, every pane row's
// offset, cells and marks, in both modes and both layouts, against the
// alignment that each fixture plants, written out column by column.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "memory_source.h"
#include "session_waiter.h"
#include "view/grid.h"
#include "view/screen.h"
#include "view/session.h"

namespace dumpdiff {
namespace {

constexpr char kGap = '_';  // marks a gap in a fixture's aligned columns

struct Fixture {
  const char* name;
  std::string first;
  std::string second;
  // The aligned columns: each file's bytes with kGap where the other file's
  // bytes were inserted or deleted.
  std::string aligned_first;
  std::string aligned_second;
};

const std::string kBase = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";

std::vector<Fixture> Fixtures() {
  const std::string& b = kBase;
  return {
      {"insertion", b, b.substr(0, 20) + "!?#" + b.substr(20), b.substr(0, 20) + "___" + b.substr(20),
       b.substr(0, 20) + "!?#" + b.substr(20)},
      {"deletion", b, b.substr(0, 5) + b.substr(9), b, b.substr(0, 5) + "____" + b.substr(9)},
      {"changed, unequal lengths", b, b.substr(0, 30) + "%&*" + b.substr(32), b.substr(0, 32) + "_" + b.substr(32),
       b.substr(0, 30) + "%&*" + b.substr(32)},
      {"edit at byte 0", b, "!" + b.substr(1), b, "!" + b.substr(1)},
      {"edit at the last byte", b, b.substr(0, 61) + "!", b, b.substr(0, 61) + "!"},
      {"an empty file", "", b.substr(0, 20), std::string(20, kGap), b.substr(0, 20)},
  };
}

// One pane row as the view draws it, from the expected columns.
struct ExpectedRow {
  std::string text;
  std::string styles;
};

std::string Hex2(unsigned char c) {
  char text[3];
  std::snprintf(text, sizeof text, "%02x", c);
  return text;
}

// The rows of one file's pane: `mine` and `theirs` are the columns (kGap for
// a gap; a shorter string has ended). The columns say all that the mode
// changes: the same-offset mode's have no gaps.
std::vector<ExpectedRow> ExpectedPane(const std::string& mine, const std::string& theirs) {
  std::vector<ExpectedRow> rows;
  const std::size_t columns = std::max(mine.size(), theirs.size());
  std::uint64_t offset = 0;
  for (std::size_t top = 0; top < columns; top += 16) {
    ExpectedRow row;
    char address[16];
    std::snprintf(address, sizeof address, "%08llx", static_cast<unsigned long long>(offset));
    row.text = std::string(address) + "  ";
    row.styles = std::string(10, ' ');
    std::string characters;
    std::string character_styles;  // a differing byte's character is marked too
    bool any = false;
    for (std::size_t c = top; c < top + 16; ++c) {
      const bool mine_has = c < mine.size() && mine[c] != kGap;
      const bool theirs_has = c < theirs.size() && theirs[c] != kGap;
      if (c < mine.size() && mine[c] == kGap) {
        row.text += "-- ";
        row.styles += "gg ";
        characters += ' ';
        character_styles += ' ';
        any = true;
      } else if (mine_has) {
        const unsigned char byte = static_cast<unsigned char>(mine[c]);
        row.text += Hex2(byte) + " ";
        const bool differs = !theirs_has || theirs[c] != mine[c];
        row.styles += differs ? "dd " : "   ";
        characters += static_cast<char>(byte >= 0x20 && byte < 0x7f ? byte : '.');
        character_styles += differs ? 'd' : ' ';
        ++offset;
        any = true;
      } else {
        row.text += "   ";
        row.styles += "   ";
        characters += ' ';
        character_styles += ' ';
      }
    }
    if (!any) row.text = std::string(10, ' ') + row.text.substr(10);
    row.text += " " + characters;
    row.styles += " " + character_styles;
    while (!row.text.empty() && row.text.back() == ' ') row.text.pop_back();
    while (!row.styles.empty() && row.styles.back() == ' ') row.styles.pop_back();
    rows.push_back(row);
  }
  // A pane whose file has ended shows nothing in the rows below.
  while (!rows.empty() && rows.back().text.empty()) rows.pop_back();
  return rows;
}

// The columns of the same-offset mode: both files as they are.
std::string Unaligned(const std::string& bytes) { return bytes; }

struct Shown {
  std::vector<std::string> lines[2];
  std::vector<std::string> styles[2];
};

// Renders the pair and cuts each pane's rows out of the screen.
Shown Render(const Fixture& f, bool aligned, int width, int height) {
  auto first = MemoryByteSource("a", f.first);
  auto second = MemoryByteSource("b", f.second);
  ViewedFiles files;
  files.file[0] = first.get();
  files.file[1] = second.get();
  files.size[0] = f.first.size();
  files.size[1] = f.second.size();
  SessionOptions options;
  options.names[0] = "a";
  options.names[1] = "b";
  options.aligned = aligned;
  Session session(files, options);
  dumpdiff_test::SessionWaiter waiter(session);
  session.Resize(width, height);
  EXPECT_TRUE(waiter.Until([&] { return session.compared_all() && !session.waiting(); }))
      << "the comparison never finished";
  Screen screen(width, height);
  session.Render(screen);
  const Layout layout = ChooseLayout(width, height, 8);
  Shown shown;
  for (int s = 0; s < 2; ++s) {
    EXPECT_EQ(screen.Line(layout.heading_y[s]).substr(layout.pane_x[s], 1), s == 0 ? "a" : "b");
    for (int r = 0; r < layout.rows; ++r) {
      const int y = layout.heading_y[s] + 1 + r;
      auto cut = [&](std::string line) {
        line = line.size() > static_cast<std::size_t>(layout.pane_x[s]) ? line.substr(layout.pane_x[s]) : "";
        if (line.size() > static_cast<std::size_t>(layout.pane_width)) line.resize(layout.pane_width);
        while (!line.empty() && line.back() == ' ') line.pop_back();
        return line;
      };
      const std::string text = cut(screen.Line(y));
      if (text.empty() || text == "|") break;
      shown.lines[s].push_back(text);
      shown.styles[s].push_back(cut(screen.Styles(y)));
    }
  }
  return shown;
}

TEST(ViewGrid, EveryFixtureInBothModesAndBothLayouts) {
  struct Size {
    int width, height;
    bool side_by_side;
  };
  const Size sizes[] = {{160, 14, true}, {80, 24, false}};
  for (const Fixture& f : Fixtures()) {
    for (bool aligned : {false, true}) {
      for (const Size& size : sizes) {
        SCOPED_TRACE(std::string(f.name) + (aligned ? ", aligned" : ", same offsets") +
                     (size.side_by_side ? ", side by side" : ", stacked"));
        ASSERT_EQ(ChooseLayout(size.width, size.height, 8).side_by_side, size.side_by_side);
        const std::string columns[2] = {aligned ? f.aligned_first : Unaligned(f.first),
                                        aligned ? f.aligned_second : Unaligned(f.second)};
        const Shown shown = Render(f, aligned, size.width, size.height);
        for (int s = 0; s < 2; ++s) {
          if (!aligned) {
            ASSERT_EQ(columns[s].find(kGap), std::string::npos) << "a gap in the same-offset mode's columns";
          }
          const std::vector<ExpectedRow> expected = ExpectedPane(columns[s], columns[1 - s]);
          ASSERT_EQ(shown.lines[s].size(), expected.size()) << "pane " << s;
          for (std::size_t r = 0; r < expected.size(); ++r) {
            EXPECT_EQ(shown.lines[s][r], expected[r].text) << "pane " << s << " row " << r;
            EXPECT_EQ(shown.styles[s][r].substr(0, expected[r].styles.size()), expected[r].styles)
                << "pane " << s << " row " << r;
          }
        }
      }
    }
  }
}

// Shift-JIS: a double-byte character drawn whole in two columns; one that
// begins at a row's last byte takes the next line's first byte, which the
// row below then shows blank.
TEST(ViewGrid, ShiftJisCharactersWholeAndAcrossARow) {
  const std::string bytes = std::string("AB\x82\xa0") + "CDEFGHIJKLM" + "\x88\x9f" + "XYZ\xb1";
  auto source = MemoryByteSource("a", bytes);
  ViewedFiles files;
  files.file[0] = files.file[1] = source.get();
  files.size[0] = files.size[1] = bytes.size();
  const Grid grid = BuildSameOffsetGrid(files, 0, 2);
  ASSERT_EQ(grid.rows.size(), 2u);
  Cp932Text cp932("UTF-8");
  ASSERT_TRUE(cp932.ready());
  std::uint64_t carried = ~std::uint64_t{0};
  const CharacterColumn row0 = CharactersOf(grid.rows[0].side[0], Charset::cp932, &cp932, carried);
  const CharacterColumn row1 = CharactersOf(grid.rows[0 + 1].side[0], Charset::cp932, &cp932, carried);
  std::string text0, text1;
  for (const std::string& g : row0.glyphs) text0 += g.empty() ? "|" : g;
  for (const std::string& g : row1.glyphs) text1 += g.empty() ? "|" : g;
  // 82 A0 is HIRAGANA A, 88 9F is the kanji for "sub-", B1 a half-width kana.
  EXPECT_EQ(text0, "AB\u3042|CDEFGHIJKLM\u4e9c|");
  EXPECT_EQ(text1, " XYZ\uff71            ");
  // In ASCII the same bytes are dots.
  carried = ~std::uint64_t{0};
  const CharacterColumn ascii = CharactersOf(grid.rows[0].side[0], Charset::ascii, nullptr, carried);
  std::string dots;
  for (const std::string& g : ascii.glyphs) dots += g;
  EXPECT_EQ(dots, "AB..CDEFGHIJKLM. ");
}

// A source of `size` zero bytes but for a few: a sparse file's content.
class SparseSource final : public ByteSource {
 public:
  SparseSource(std::string name, std::uint64_t size, std::vector<std::pair<std::uint64_t, std::string>> marks)
      : name_(std::move(name)), size_(size), marks_(std::move(marks)) {}
  const std::string& name() const override { return name_; }
  std::optional<std::uint64_t> known_size() const override { return size_; }
  bool positional() const override { return true; }
  Outcome<std::size_t> read_at(std::uint64_t offset, unsigned char* buffer, std::size_t length) override {
    if (offset >= size_) return std::size_t{0};
    const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(length, size_ - offset));
    std::fill(buffer, buffer + n, 0);
    for (const auto& [at, bytes] : marks_) {
      for (std::size_t k = 0; k < bytes.size(); ++k) {
        if (at + k >= offset && at + k < offset + n) buffer[at + k - offset] = static_cast<unsigned char>(bytes[k]);
      }
    }
    return n;
  }
  Outcome<std::optional<std::uint64_t>> current_size() override { return std::optional<std::uint64_t>(size_); }

 private:
  std::string name_;
  std::uint64_t size_;
  std::vector<std::pair<std::uint64_t, std::string>> marks_;
};

// Past 4 GiB: offsets of nine digits, and an insertion there drawn as gaps,
// in both modes.
TEST(ViewGrid, PastFourGiB) {
  const std::uint64_t at = (std::uint64_t{1} << 32) + 0x20;
  SparseSource first("a", at + 0x100, {});
  SparseSource second("b", at + 0x103, {{at + 2, "xyz"}});
  ViewedFiles files;
  files.file[0] = &first;
  files.file[1] = &second;
  files.size[0] = at + 0x100;
  files.size[1] = at + 0x103;
  AlignmentSpan span;
  span.start = Place{at - 0x20, at - 0x20, at - 0x20, 0};
  Difference d;
  d.hunk = Hunk{at + 2, 0, at + 2, 3};
  d.column = at + 2;
  span.differences.push_back(d);
  span.known_until = at + 0x103;
  span.known_to_end = true;
  const Grid aligned = BuildAlignedGrid(files, span, at / 16, 2);
  ASSERT_EQ(aligned.rows.size(), 2u);
  const PaneRow& a0 = aligned.rows[0].side[0];
  const PaneRow& b0 = aligned.rows[0].side[1];
  EXPECT_EQ(a0.offset, at);
  EXPECT_EQ(b0.offset, at);
  EXPECT_EQ(a0.cells[2].mark, Mark::gap);
  EXPECT_EQ(a0.cells[4].mark, Mark::gap);
  EXPECT_EQ(a0.cells[5].mark, Mark::same);
  EXPECT_EQ(a0.cells[5].at, at + 2);
  EXPECT_EQ(b0.cells[2].byte, 'x');
  EXPECT_EQ(b0.cells[2].mark, Mark::differs);
  EXPECT_EQ(aligned.rows[1].side[0].offset, at + 13);
  EXPECT_EQ(aligned.rows[1].side[1].offset, at + 16);

  const Grid same = BuildSameOffsetGrid(files, at / 16, 1);
  ASSERT_EQ(same.rows.size(), 1u);
  EXPECT_EQ(same.rows[0].side[1].cells[2].mark, Mark::differs);
  EXPECT_EQ(same.rows[0].side[1].cells[1].mark, Mark::same);

  Screen screen(80, 6);
  Layout layout = ChooseLayout(80, 6, OffsetDigits(files.size[1]));
  ASSERT_TRUE(layout.fits);
  const std::string names[2] = {"a", "b"};
  DrawPanes(screen, layout, aligned, names, Charset::ascii, nullptr);
  EXPECT_EQ(screen.Line(1), "100000020  00 00 -- -- -- 00 00 00 00 00 00 00 00 00 00 00  ..   ...........");
  EXPECT_EQ(screen.Styles(1), "                 gg gg gg");
  EXPECT_EQ(screen.Line(layout.heading_y[1] + 1),
            "100000020  00 00 78 79 7a 00 00 00 00 00 00 00 00 00 00 00  ..xyz...........");
}

}  // namespace
}  // namespace dumpdiff
