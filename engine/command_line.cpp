/*
 * Fills viewerState's mainPath from the quoted name or the first word, then headerText from the
 * whole text.
 */
#include "command_line.h"

#include <stdio.h>
#include <string.h>

static_assert(kTextBytes == 256, "the word is scanned with at most 255 bytes");

// The bytes that "%s" skips before a word and that end it: 32 and 9 to 13.
static bool IsWordBreak(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

void TakeCommandLine(const char* commandLine) {
  const char* start = commandLine;
  while (IsWordBreak(*start)) ++start;
  const char* closing = start[0] == '"' ? strchr(start + 1, '"') : NULL;
  if (closing != NULL) {
    // Counts both quotes: with "a b" in quotes, closing is 4 past start and the length is 5.
    size_t length = (size_t)(closing + 1 - start);
    if (length > kTextBytes - 1) length = kTextBytes - 1;
    memcpy(viewerState.mainPath, start, length);
    viewerState.mainPath[length] = '\0';
  } else {
    // Also takes a text whose opening quote has no partner, up to its first break.
    sscanf(commandLine, "%255s", viewerState.mainPath);
  }
  snprintf(viewerState.headerText, sizeof viewerState.headerText, "%s", commandLine);
}
