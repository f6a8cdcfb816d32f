/*
 * Turns a pane's map cells into one glyph and style a row and writes them to the Screen.
 */
#include "view/map_column.h"

namespace dumpdiff {
namespace {

Style MapStyle(MapMark mark) {
  switch (mark) {
    case MapMark::none: return Style::map_none;
    case MapMark::some: return Style::map_some;
    case MapMark::dense: return Style::map_dense;
    case MapMark::unknown: return Style::map_unknown;
  }
  return Style::map_none;
}

}  // namespace

char MapCharacter(MapMark mark) {
  switch (mark) {
    case MapMark::none: return ' ';
    case MapMark::some: return '+';
    case MapMark::dense: return '#';
    case MapMark::unknown: return '.';
  }
  return ' ';
}

void DrawMap(Screen& screen, const Layout& layout, int side, const std::vector<MapCell>& cells) {
  if (!layout.map) return;
  // Stops at the shorter of the pane's rows and the cells, so a short list is not overrun.
  for (int r = 0; r < layout.rows && r < static_cast<int>(cells.size()); ++r) {
    const MapCell& cell = cells[static_cast<std::size_t>(r)];
    // The + 1 steps over the pane's heading. A shown cell keeps its character.
    screen.PutGlyph(layout.map_x[side], layout.heading_y[side] + 1 + r, std::string(1, MapCharacter(cell.mark)),
                    cell.shown ? Style::map_shown : MapStyle(cell.mark));
  }
}

}  // namespace dumpdiff
