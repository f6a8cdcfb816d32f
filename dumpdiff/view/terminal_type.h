// Whether the terminal named by TERM can show the view: it must be known to
// terminfo and able to move the cursor to any place on the screen.
#pragma once

#include <optional>
#include <string>

namespace dumpdiff {

// What keeps the terminal on `fd` from showing the view, in words for a
// message; none when it can.
std::optional<std::string> TerminalTypeProblem(int fd);

}  // namespace dumpdiff
