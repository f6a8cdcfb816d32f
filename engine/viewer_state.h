// The one record of all program state. It lives in static storage, starts
// zero-filled, and every part of the program reads and writes its fields
// directly on the one GUI thread.
#pragma once

#include <stdint.h>

#include "platform.h"

enum {
  kTextBytes = 256,            // each path and the header text
  kLineBytes = 16,             // one dump line
  kSpanLimit = 131072,         // a load stops once it has read more than this
  kSpanMaxBytes = 131088,      // so a span holds at most 8,193 lines
  kSpanBufferBytes = 262144,   // room for twice kSpanLimit
  kCompareReadLimit = 250,     // comparison prompt: 249 bytes and the NUL
};

struct ViewerState {
  char mainPath[kTextBytes];     // main file as the command line names it
  char headerText[kTextBytes];   // the command-line text, drawn as the header
  char comparePath[kTextBytes];  // as typed into the comparison prompt

  int32_t fileSize;   // main file's size, queried once at start-up
  int32_t topLine;    // line shown in the first dump row
  int32_t spanStart;  // line at which both span buffers begin
  int32_t spanBytes;  // bytes of the main file in the span, 0 to kSpanMaxBytes

  uint32_t jumpAddress;    // last address scanned by the address dialog
  int32_t dialogAccepted;  // 1 when the address dialog accepted an address

  // The search for the next or previous difference (F6, Shift+F6), which
  // goes on in slices between the window's messages.
  int32_t searchDirection;     // 1 forward, -1 backward, 0 while none runs
  int64_t searchOffset;        // forward: next offset to read; backward: end of the next block
  int32_t searchSliced;        // 1 once the search goes on by the timer, with the wait cursor
  HCURSOR cursorBeforeSearch;  // the cursor that the wait cursor replaced

  BYTE mainBuffer[kSpanBufferBytes];
  BYTE compareBuffer[kSpanBufferBytes];

  HFONT dumpFont;
  HDC keptDC;
  HWND mainWindow;
  HMENU mainMenu;
  HINSTANCE appInstance;
};

extern ViewerState viewerState;
