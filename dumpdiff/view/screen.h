// The whole terminal screen as text cells with a style each, built without
// a terminal: the two panes' rows from a grid, in the layout that the size
// allows, and the lines below them. The terminal layer only copies it out.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "view/characters.h"
#include "view/grid.h"

namespace dumpdiff {

enum class Style : std::uint8_t { plain, differs, gap, unread, heading, status, help };

struct ScreenCell {
  std::string glyph = " ";  // one terminal column's text; "" beside a wide character
  Style style = Style::plain;
};

class Screen {
 public:
  Screen(int width, int height);
  int width() const { return width_; }
  int height() const { return height_; }
  // Writes one-column ASCII text from (x, y), cut at the right edge.
  void Put(int x, int y, const std::string& text, Style style);
  void PutGlyph(int x, int y, const std::string& glyph, Style style);
  const ScreenCell& at(int x, int y) const { return cells_[static_cast<std::size_t>(y * width_ + x)]; }
  // The terminal's cursor at (x, y), shown where text is being typed;
  // hidden when never placed.
  void PlaceCursor(int x, int y);
  bool cursor_shown() const { return cursor_x_ >= 0; }
  int cursor_x() const { return cursor_x_; }
  int cursor_y() const { return cursor_y_; }
  // Line y's text, its trailing blanks removed.
  std::string Line(int y) const;
  // Line y's styles, one letter a column: ' ' plain, 'd' differs, 'g' gap,
  // 'u' unread, 'h' heading, 's' status, 'k' help; trailing blanks removed.
  std::string Styles(int y) const;

 private:
  int width_;
  int height_;
  std::vector<ScreenCell> cells_;
  int cursor_x_ = -1;
  int cursor_y_ = -1;
};

// The hexadecimal digits that every offset of a pair shows: 8, or more for
// a file past 4 GiB, as the listing's offsets widen.
int OffsetDigits(std::uint64_t largest_size);

// Where the panes go. Side by side when both fit across, else one above the
// other; each pane has a heading line (its file's name) above its rows. The
// last two lines are the status line and the key help.
struct Layout {
  bool fits = false;      // false: too small; the screen shows a message
  bool side_by_side = false;
  int rows = 0;           // rows in each pane
  int digits = 8;
  int pane_width = 0;
  int pane_x[2] = {0, 0};
  int heading_y[2] = {0, 0};  // the rows follow on the next lines
  int status_y = 0;
  int help_y = 0;
};

int PaneWidth(int digits);
Layout ChooseLayout(int width, int height, int digits);

// The message shown in place of the panes when the terminal (WIDTH by
// HEIGHT) is too small, in lines that fit it; shortened where the whole
// message would not.
std::vector<std::string> TooSmallLines(int digits, int width, int height);

// Both panes' headings and rows.
void DrawPanes(Screen& screen, const Layout& layout, const Grid& grid, const std::string names[2],
               Charset charset, const Cp932Text* cp932);

}  // namespace dumpdiff
