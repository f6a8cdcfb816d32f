/*
 * Lays out and paints the view into the cells that Screen holds. ChooseLayout turns the terminal's
 * size and the digit count into a Layout, and TooSmallLines words the message for a size that does
 * not fit. DrawPanes takes the Layout and a Grid and writes headings, rows and separator through
 * Put and PutGlyph, which drop what falls outside. PaneWidth and DrawPaneRow count the same
 * columns, so a change to one needs the other.
 */
#include "view/screen.h"

#include <algorithm>
#include <cstdio>

#include "view/status_text.h"

namespace dumpdiff {
namespace {

constexpr int kSeparator = 3;  // " | " between side-by-side panes
constexpr int kLinesBelow = 2;  // the status line and the key help
// The fewest lines of a layout that fits: two headings, a row each, and the
// lines below.
constexpr int kLeastLines = 2 * 2 + kLinesBelow;

char StyleLetter(Style style) {
  switch (style) {
    case Style::plain: return ' ';
    case Style::differs: return 'd';
    case Style::gap: return 'g';
    case Style::unread: return 'u';
    case Style::heading: return 'h';
    case Style::status: return 's';
    case Style::help: return 'k';
  }
  return '?';
}

Style CellStyle(Mark mark) {
  switch (mark) {
    case Mark::differs: return Style::differs;
    case Mark::gap: return Style::gap;
    case Mark::unread: return Style::unread;
    default: return Style::plain;
  }
}

std::string HexText(const Cell& cell) {
  switch (cell.mark) {
    case Mark::gap: return "--";
    case Mark::blank: return "  ";
    case Mark::unread: return "??";
    default: {
      // Two digits and the closing NUL: byte 0x0a gives "0a".
      char text[3];
      std::snprintf(text, sizeof text, "%02x", cell.byte);
      return text;
    }
  }
}

std::string OffsetText(std::uint64_t offset, int digits) {
  char text[24];
  std::snprintf(text, sizeof text, "%0*llx", digits, static_cast<unsigned long long>(offset));
  return text;
}

// A pane row: "OFFSET  xx xx .. xx  characters".
void DrawPaneRow(Screen& screen, int x, int y, int digits, const PaneRow& row, const CharacterColumn& characters,
                 bool any_byte) {
  // A row wholly past the file's end shows no offset.
  if (any_byte) screen.Put(x, y, OffsetText(row.offset, digits), Style::plain);
  const int hex_x = x + digits + 2;
  for (int c = 0; c < kRowColumns; ++c) {
    screen.Put(hex_x + 3 * c, y, HexText(row.cells[c]), CellStyle(row.cells[c].mark));
  }
  // Each byte takes two digits and a space; one more space sets the characters apart.
  const int text_x = hex_x + 3 * kRowColumns + 1;
  // Runs one past the last byte, into the extra column that PaneWidth reserves.
  for (int c = 0; c <= kRowColumns; ++c) {
    if (characters.glyphs[c].empty()) {
      screen.PutGlyph(text_x + c, y, "", Style::plain);
      continue;
    }
    // A character is marked as its bytes are: one that differs, the whole
    // double-byte character when either of its bytes does.
    bool differs = c < kRowColumns && row.cells[c].mark == Mark::differs;
    // An empty glyph in the next column is the right half of a wide character, so that byte's mark
    // counts for this one too.
    if (c + 1 < kRowColumns && characters.glyphs[c + 1].empty() && row.cells[c + 1].mark == Mark::differs) {
      differs = true;
    }
    screen.PutGlyph(text_x + c, y, characters.glyphs[c], differs ? Style::differs : Style::plain);
  }
}

}  // namespace

// A size that is not positive gives no cells; the bounds checks in Put and PutGlyph then reject
// every position.
Screen::Screen(int width, int height)
    : width_(width), height_(height), cells_(static_cast<std::size_t>(width > 0 && height > 0 ? width * height : 0)) {}

void Screen::Put(int x, int y, const std::string& text, Style style) {
  if (y < 0 || y >= height_) return;
  for (char c : text) {
    if (x >= width_) return;
    // Text that starts left of the screen loses its first characters, but x still counts them, so
    // the rest lands in its proper columns.
    if (x >= 0) cells_[static_cast<std::size_t>(y * width_ + x)] = ScreenCell{std::string(1, c), style};
    ++x;
  }
}

// Fills one cell however wide the glyph is; for a wide character the caller also writes "" to the
// next cell.
void Screen::PutGlyph(int x, int y, const std::string& glyph, Style style) {
  if (y < 0 || y >= height_ || x < 0 || x >= width_) return;
  cells_[static_cast<std::size_t>(y * width_ + x)] = ScreenCell{glyph, style};
}

void Screen::PlaceCursor(int x, int y) {
  // A position off the screen leaves the cursor as it was, hidden or at its earlier place.
  if (x < 0 || x >= width_ || y < 0 || y >= height_) return;
  cursor_x_ = x;
  cursor_y_ = y;
}

std::string Screen::Line(int y) const {
  std::string line;
  for (int x = 0; x < width_; ++x) line += at(x, y).glyph;
  while (!line.empty() && line.back() == ' ') line.pop_back();
  return line;
}

std::string Screen::Styles(int y) const {
  std::string line;
  for (int x = 0; x < width_; ++x) {
    const ScreenCell& cell = at(x, y);
    line += cell.glyph == " " && cell.style == Style::plain ? ' ' : StyleLetter(cell.style);
  }
  while (!line.empty() && line.back() == ' ') line.pop_back();
  return line;
}

int OffsetDigits(std::uint64_t largest_size) {
  // A size of 0x100000000 shifted right by 32 leaves 1, so it gets 9 digits. The limit of 16 is
  // tested first, which keeps the shift below 64.
  int digits = 8;
  while (digits < 16 && (largest_size >> (4 * digits)) != 0) ++digits;
  return digits;
}

// With 8 digits: 8 + 2 + 48 + 1 + 16 + 1 = 76 columns.
int PaneWidth(int digits) { return digits + 2 + 3 * kRowColumns + 1 + kRowColumns + 1; }

Layout ChooseLayout(int width, int height, int digits) {
  Layout layout;
  layout.digits = digits;
  layout.pane_width = PaneWidth(digits);
  layout.status_y = height - 2;
  layout.help_y = height - 1;
  // With 8 digits this takes 2 * 76 + 3 = 155 columns, and 4 lines: a heading, a row and the two
  // below.
  if (width >= 2 * layout.pane_width + kSeparator && height >= 1 + 1 + kLinesBelow) {
    layout.fits = true;
    layout.side_by_side = true;
    layout.rows = height - 1 - kLinesBelow;
    layout.pane_x[1] = layout.pane_width + kSeparator;
    return layout;
  }
  const int rows = (height - kLinesBelow - 2) / 2;
  if (width >= layout.pane_width && rows >= 1) {
    layout.fits = true;
    layout.rows = rows;
    layout.heading_y[1] = rows + 1;
  }
  return layout;
}

std::vector<std::string> TooSmallLines(int digits, int width, int height) {
  const std::string needs = std::to_string(PaneWidth(digits));
  const std::string size = std::to_string(width) + "x" + std::to_string(height);
  const std::size_t columns = static_cast<std::size_t>(std::max(width, 1));
  const std::size_t lines = static_cast<std::size_t>(std::max(height, 1));
  // Longest first: the loop takes the first text that wraps into the lines there are.
  const std::string texts[] = {
      "The terminal is too small (" + size + "): the view needs " + needs + " columns and " +
          std::to_string(kLeastLines) + " lines. Make it larger, or press q to quit.",
      "The terminal is too small: the view needs " + needs + " columns and " + std::to_string(kLeastLines) +
          " lines.",
      "too small: " + needs + "x" + std::to_string(kLeastLines) + " needed",
  };
  std::vector<std::string> wrapped;
  for (const std::string& text : texts) {
    wrapped = Wrap(text, columns);
    if (wrapped.size() <= lines) return wrapped;
  }
  // Even the shortest text is too tall here, so its last lines are cut off.
  wrapped.resize(lines);
  return wrapped;
}

void DrawPanes(Screen& screen, const Layout& layout, const Grid& grid, const std::string names[2],
               Charset charset, const Cp932Text* cp932) {
  for (int s = 0; s < 2; ++s) {
    const int x = layout.pane_x[s];
    // Cut from the left: two paths in one folder still show their files.
    const std::string heading = CutFromLeft(names[s], static_cast<std::size_t>(layout.pane_width));
    screen.Put(x, layout.heading_y[s], heading, Style::heading);
    // Declared outside the row loop: one variable serves a pane's rows from top to bottom, and the
    // other pane starts afresh.
    std::uint64_t carried = ~std::uint64_t{0};
    for (int r = 0; r < layout.rows && r < static_cast<int>(grid.rows.size()); ++r) {
      const PaneRow& row = grid.rows[static_cast<std::size_t>(r)].side[s];
      bool any_byte = false;
      // A gap is not blank, so a row of gaps alone still shows its offset.
      for (const Cell& cell : row.cells) any_byte = any_byte || cell.mark != Mark::blank;
      const CharacterColumn characters = CharactersOf(row, charset, cp932, carried);
      DrawPaneRow(screen, x, layout.heading_y[s] + 1 + r, layout.digits, row, characters, any_byte);
    }
  }
  if (layout.side_by_side) {
    // The middle of the three separator columns, from the heading line down to the last row.
    for (int y = 0; y <= layout.rows; ++y) screen.Put(layout.pane_width + 1, y, "|", Style::plain);
  }
}

}  // namespace dumpdiff
