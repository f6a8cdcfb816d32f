#include "view/terminal_type.h"

#include <cstdlib>

// term.h names every capability as a macro: it stays in this file alone.
#include <ncursesw/curses.h>
#include <ncursesw/term.h>

namespace dumpdiff {

std::optional<std::string> TerminalTypeProblem(int fd) {
  const char* type = std::getenv("TERM");
  if (type == nullptr || type[0] == '\0') {
    return std::string("--view needs to know the terminal's type, and TERM is not set");
  }
  const std::string named = std::string("TERM=") + type;
  int error = 0;
  if (setupterm(type, fd, &error) != OK) {
    if (error == 1) return named + " is a hard-copy terminal, which cannot show the view";
    return named + " is a terminal type that this system does not know (it has no terminfo entry for it)";
  }
  // cup: moving the cursor to any row and column, which drawing a screen
  // needs; a terminal without it (dumb) would show the rows run together.
  const char* move = tigetstr("cup");
  const bool moves = move != nullptr && move != reinterpret_cast<const char*>(-1);
  del_curterm(cur_term);
  if (!moves) return named + " cannot move the cursor, which the view needs";
  return std::nullopt;
}

}  // namespace dumpdiff
