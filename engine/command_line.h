// Reading the command line into the main file's path and the header text.
#pragma once

#include "viewer_state.h"

// `commandLine` is the text after the program's name, as the GUI entry
// receives it. mainPath gets the name of the main file: when the text
// (after leading blanks, tabs and bytes 10 to 13) begins with a double
// quote and holds a second one, everything up to and including that second
// quote, so that a name quoted because it holds blanks stays whole, quotes
// and all (the loads drop them); otherwise its first word, ended by a
// blank, a tab or a byte from 10 to 13. No word leaves mainPath as it was.
// headerText gets the whole text. Both are cut to kTextBytes - 1 bytes.
void TakeCommandLine(const char* commandLine);
