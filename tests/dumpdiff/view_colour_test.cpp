// Where the view draws a cell as differing: exactly where its pair of
// cells differs, or a byte stands against a gap or past the other file's
// end; never where both files hold the same byte, in both modes, with and
// without --merge. First the aligned grid as a pure function of hunks made
// by hand, then whole sessions on pairs that the aligner itself lays out,
// checked screen by screen.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "memory_source.h"
#include "session_waiter.h"
#include "view/grid.h"
#include "view/screen.h"
#include "view/session.h"

namespace dumpdiff {
namespace {

// --- the grid from hunks made by hand ---------------------------------------

// One side of a column as the hunks lay it out: a byte at an offset, a gap
// or nothing (past the file's end).
struct Side {
  enum Kind { byte, gap, blank } kind;
  std::uint64_t offset;
};

// The columns that HUNKS (in order, never touching) make of A and B,
// written out one by one: equal stretches pair a byte of each, a hunk pairs
// its bytes and then stands its longer side against gaps.
std::vector<std::pair<Side, Side>> Columns(const std::string& a, const std::string& b, const std::vector<Hunk>& hunks) {
  std::vector<std::pair<Side, Side>> columns;
  std::uint64_t i = 0, j = 0;
  auto equal_until = [&](std::uint64_t first_end) {
    while (i < first_end) columns.push_back({{Side::byte, i++}, {Side::byte, j++}});
  };
  for (const Hunk& h : hunks) {
    equal_until(h.first_offset);
    const std::uint64_t width = std::max(h.first_length, h.second_length);
    for (std::uint64_t k = 0; k < width; ++k) {
      columns.push_back({k < h.first_length ? Side{Side::byte, i + k} : Side{Side::gap, i + h.first_length},
                         k < h.second_length ? Side{Side::byte, j + k} : Side{Side::gap, j + h.second_length}});
    }
    i += h.first_length;
    j += h.second_length;
  }
  while (i < a.size() || j < b.size()) {
    columns.push_back({i < a.size() ? Side{Side::byte, i} : Side{Side::blank, a.size()},
                       j < b.size() ? Side{Side::byte, j} : Side{Side::blank, b.size()}});
    ++i;
    ++j;
  }
  return columns;
}

// The mark a side's cell must have.
Mark Expected(const Side& mine, const Side& theirs, const std::string& my_bytes, const std::string& their_bytes) {
  if (mine.kind == Side::gap) return Mark::gap;
  if (mine.kind == Side::blank) return Mark::blank;
  if (theirs.kind != Side::byte) return Mark::differs;
  return my_bytes[mine.offset] == their_bytes[theirs.offset] ? Mark::same : Mark::differs;
}

AlignmentSpan SpanOf(const std::string& a, const std::string& b, const std::vector<Hunk>& hunks) {
  AlignmentSpan span;
  Place at;
  for (const Hunk& h : hunks) {
    Difference d;
    d.hunk = h;
    d.column = at.column + (h.first_offset - at.first);
    d.number = at.before;
    d.count = d.columns();
    span.differences.push_back(d);
    at = d.after();
  }
  span.known_until = at.column + std::max(a.size() - at.first, b.size() - at.second);
  span.known_to_end = true;
  return span;
}

std::string Letters(std::size_t n, unsigned seed) {
  std::string s(n, '\0');
  for (std::size_t k = 0; k < n; ++k) s[k] = static_cast<char>('A' + (k * 7 + seed * 13 + k / 5) % 26);
  return s;
}

// B from A: at each (offset, removed, text), `removed` bytes of A replaced
// by `text`.
std::string Apply(const std::string& a, const std::vector<std::tuple<std::size_t, std::size_t, std::string>>& edits) {
  std::string b;
  std::size_t at = 0;
  for (const auto& [offset, removed, text] : edits) {
    b += a.substr(at, offset - at) + text;
    at = offset + removed;
  }
  return b + a.substr(at);
}

struct GridCase {
  const char* name;
  std::string a, b;
  std::vector<Hunk> hunks;
};

std::vector<GridCase> GridCases() {
  const std::string a = Letters(200, 1);
  std::string same_inside = a;
  for (std::size_t k : {20, 23, 29}) same_inside[k] = '#';
  std::vector<GridCase> cases;
  // A changed hunk over bytes that mostly agree: only three differ.
  cases.push_back({"changed, mostly equal inside", a, same_inside, {Hunk{20, 10, 20, 10}}});
  // Unequal lengths: the paired part marked by bytes, the rest against gaps.
  cases.push_back({"changed, longer in FILE2", a, Apply(a, {{40, 6, a.substr(40, 3) + "xyz" + a.substr(43, 3) + "!!!"}}),
                   {Hunk{40, 6, 40, 12}}});
  cases.push_back({"changed, longer in FILE1", a, Apply(a, {{40, 12, a.substr(40, 4) + "%"}}), {Hunk{40, 12, 40, 5}}});
  // Three bytes inserted and, 40 bytes later, 20 deleted: two hunks whose
  // layout --merge must keep.
  cases.push_back({"an insertion and a deletion near it", a, Apply(a, {{24, 0, "abc"}, {64, 20, ""}}),
                   {Hunk{24, 0, 24, 3}, Hunk{64, 20, 67, 0}}});
  // Both hunks as one changed hunk, as the merged listing names them: the
  // equal bytes in it are still not differences.
  cases.push_back({"one hunk over both, equal bytes within", a, Apply(a, {{24, 0, "abc"}, {64, 20, ""}}),
                   {Hunk{24, 60, 24, 43}}});
  cases.push_back({"at the first byte and the last", a, "!" + a.substr(1, 198) + "?", {Hunk{0, 1, 0, 1}, Hunk{199, 1, 199, 1}}});
  cases.push_back({"FILE2 longer: its tail", a.substr(0, 150), a, {Hunk{150, 0, 150, 50}}});
  cases.push_back({"FILE1 longer, no hunk: blanks", a, a.substr(0, 180), {}});
  cases.push_back({"an empty file", "", a.substr(0, 40), {Hunk{0, 0, 0, 40}}});
  return cases;
}

TEST(ViewColour, AlignedGridFromHunksMadeByHand) {
  for (const GridCase& c : GridCases()) {
    SCOPED_TRACE(c.name);
    auto first = MemoryByteSource("a", c.a);
    auto second = MemoryByteSource("b", c.b);
    ViewedFiles files;
    files.file[0] = first.get();
    files.file[1] = second.get();
    files.size[0] = c.a.size();
    files.size[1] = c.b.size();
    const std::vector<std::pair<Side, Side>> columns = Columns(c.a, c.b, c.hunks);
    const int rows = static_cast<int>(RowsOfColumns(columns.size()));
    const Grid grid = BuildAlignedGrid(files, SpanOf(c.a, c.b, c.hunks), 0, rows + 2);
    ASSERT_EQ(grid.rows.size(), static_cast<std::size_t>(rows));
    ASSERT_FALSE(grid.fault);
    const std::string* bytes[2] = {&c.a, &c.b};
    for (std::size_t column = 0; column < columns.size(); ++column) {
      const GridRow& row = grid.rows[column / kRowColumns];
      const Side sides[2] = {columns[column].first, columns[column].second};
      for (int s = 0; s < 2; ++s) {
        const Cell& cell = row.side[s].cells[column % kRowColumns];
        SCOPED_TRACE("column " + std::to_string(column) + ", file " + std::to_string(s + 1));
        EXPECT_EQ(cell.mark, Expected(sides[s], sides[1 - s], *bytes[s], *bytes[1 - s]));
        if (sides[s].kind == Side::byte) {
          EXPECT_EQ(cell.at, sides[s].offset);
          EXPECT_EQ(cell.byte, static_cast<unsigned char>((*bytes[s])[sides[s].offset]));
        }
      }
    }
  }
}

// --- whole sessions ------------------------------------------------------------

constexpr int kWidth = 160;
constexpr int kHeight = 14;

// The cells of one screen, side by side: each pane row's 16 cells' texts
// ("xx", "--" or blank) and style letters.
struct ScreenRow {
  std::string text[2][kRowColumns];
  char style[2][kRowColumns];
  std::string line;  // both panes, for comparing layouts
};

std::vector<ScreenRow> Cut(const Screen& screen) {
  const Layout layout = ChooseLayout(kWidth, kHeight, 8);
  std::vector<ScreenRow> rows;
  for (int r = 0; r < layout.rows; ++r) {
    const int y = layout.heading_y[0] + 1 + r;
    std::string line = screen.Line(y);
    std::string styles = screen.Styles(y);
    line.resize(kWidth, ' ');
    styles.resize(kWidth, ' ');
    ScreenRow row;
    row.line = line;
    for (int s = 0; s < 2; ++s) {
      const int hex_x = layout.pane_x[s] + 8 + 2;
      for (int c = 0; c < kRowColumns; ++c) {
        row.text[s][c] = line.substr(static_cast<std::size_t>(hex_x + 3 * c), 2);
        row.style[s][c] = styles[static_cast<std::size_t>(hex_x + 3 * c)];
      }
    }
    rows.push_back(row);
  }
  return rows;
}

struct Screens {
  std::vector<std::vector<ScreenRow>> pages;
};

// Every screen of the pair from the start to the end, a page apart, once
// the comparison knows it all.
Screens AllScreens(const std::string& a, const std::string& b, bool aligned, std::uint64_t merge_gap) {
  auto first = MemoryByteSource("a", a);
  auto second = MemoryByteSource("b", b);
  ViewedFiles files;
  files.file[0] = first.get();
  files.file[1] = second.get();
  files.size[0] = a.size();
  files.size[1] = b.size();
  SessionOptions options;
  options.names[0] = "a";
  options.names[1] = "b";
  options.aligned = aligned;
  options.merge_given = merge_gap != 0;
  options.merge_gap = merge_gap;
  options.background.threads = 2;
  Session session(files, options);
  dumpdiff_test::SessionWaiter waiter(session);
  session.Resize(kWidth, kHeight);
  Screens screens;
  EXPECT_TRUE(waiter.Until([&] { return session.compared_all(); }));
  for (std::uint64_t last_top = ~std::uint64_t{0}; session.top_row() != last_top;) {
    last_top = session.top_row();
    Screen screen(kWidth, kHeight);
    session.Render(screen);
    screens.pages.push_back(Cut(screen));
    session.Press(Key::page_down);
    EXPECT_TRUE(waiter.Until([&] { return !session.waiting(); }));
  }
  return screens;
}

bool IsByte(const std::string& text) { return text != "--" && text != "  "; }

// Green ('d') exactly where the pair of cells differs; a gap drawn as one.
void CheckColours(const Screens& screens) {
  std::size_t differing = 0;
  for (std::size_t p = 0; p < screens.pages.size(); ++p) {
    for (std::size_t r = 0; r < screens.pages[p].size(); ++r) {
      const ScreenRow& row = screens.pages[p][r];
      for (int c = 0; c < kRowColumns; ++c) {
        for (int s = 0; s < 2; ++s) {
          const std::string& mine = row.text[s][c];
          const std::string& theirs = row.text[1 - s][c];
          SCOPED_TRACE("page " + std::to_string(p) + " row " + std::to_string(r) + " column " + std::to_string(c) +
                       " file " + std::to_string(s + 1) + ": " + mine + " against " + theirs);
          if (mine == "--") {
            EXPECT_EQ(row.style[s][c], 'g');
          } else if (IsByte(mine)) {
            const bool differs = mine != theirs;
            EXPECT_EQ(row.style[s][c], differs ? 'd' : ' ');
            differing += differs;
          } else {
            EXPECT_EQ(row.style[s][c], ' ');
          }
        }
      }
    }
  }
  EXPECT_GT(differing, 0u) << "a fixture without differences shows nothing";
}

struct PairCase {
  const char* name;
  std::string a, b;
};

std::vector<PairCase> PairCases() {
  std::mt19937 rng(29);
  std::string a(24 << 10, '\0');
  for (char& c : a) c = static_cast<char>(rng() % 4 == 0 ? rng() : 'a' + rng() % 3);
  // Stretches written anew from the same few letters: about half of their
  // bytes agree by chance, in runs too short to align on, so that the
  // aligner keeps each as one changed hunk with equal bytes inside.
  std::string changed = a;
  for (std::size_t at = 0x400; at + 200 < changed.size(); at += 0x700) {
    for (std::size_t k = 0; k < 200; ++k) changed[at + k] = static_cast<char>('a' + rng() % 3);
  }
  std::vector<PairCase> cases;
  cases.push_back({"changed stretches", a, changed});
  cases.push_back({"inserted and deleted near each other",
                   a, Apply(a, {{0x1018, 0, "abc"}, {0x1040, 20, ""}, {0x3000, 7, "0123456789"}, {0x5001, 1, ""}})});
  cases.push_back({"both", a, Apply(changed, {{0x2218, 0, "xyz"}, {0x2240, 20, ""}})});
  return cases;
}

TEST(ViewColour, EveryCellOfEveryScreenBothModesWithAndWithoutMerge) {
  for (const PairCase& c : PairCases()) {
    for (bool aligned : {true, false}) {
      std::vector<std::vector<ScreenRow>> unmerged;
      for (std::uint64_t merge : {std::uint64_t{0}, std::uint64_t{64}}) {
        SCOPED_TRACE(std::string(c.name) + (aligned ? ", aligned" : ", same offsets") + ", merge " +
                     std::to_string(merge));
        const Screens screens = AllScreens(c.a, c.b, aligned, merge);
        ASSERT_GT(screens.pages.size(), 10u);
        CheckColours(screens);
        // --merge groups the stepping only: the layout stays the same.
        if (merge == 0) {
          unmerged = screens.pages;
          continue;
        }
        ASSERT_EQ(screens.pages.size(), unmerged.size());
        for (std::size_t p = 0; p < unmerged.size(); ++p) {
          for (std::size_t r = 0; r < unmerged[p].size(); ++r) {
            ASSERT_EQ(screens.pages[p][r].line, unmerged[p][r].line) << "page " << p << " row " << r;
          }
        }
      }
    }
  }
}

}  // namespace
}  // namespace dumpdiff
