// The map's column beside a pane: a character and a style for each cell,
// so that it reads without colour too.
#pragma once

#include <vector>

#include "view/difference_map.h"
#include "view/screen.h"

namespace dumpdiff {

// ' ' compared and equal, '+' differences, '#' dense, '.' not compared yet.
char MapCharacter(MapMark mark);

// Pane `side`'s map, one cell a row of the pane, beside its rows.
void DrawMap(Screen& screen, const Layout& layout, int side, const std::vector<MapCell>& cells);

}  // namespace dumpdiff
