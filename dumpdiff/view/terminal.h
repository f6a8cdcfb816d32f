// The thin layer over ncurses: takes the terminal, copies a Screen to it,
// reads keys, and always gives the terminal back as it was, on quit, on
// Ctrl-C, SIGTERM and SIGHUP, and on a crash.
#pragma once

#include "view/screen.h"
#include "view/session.h"

namespace dumpdiff {

// Runs the session in the terminal until the user quits or a signal comes.
// Returns the signal that ended it, or 0.
int RunInTerminal(Session& session);

}  // namespace dumpdiff
