// Drawing the 20 dump rows: address, hex cells coloured where the files
// differ, and the character column in the ANSI code page.
#pragma once

#include "platform.h"

enum {
  kDumpRows = 20,
  kDifferenceColor = 0x06C81C,  // COLORREF: red 28, green 200, blue 6
  kBlack = 0,
};

// Byte classes of the ANSI code page, as bit flags.
enum {
  kLeadByte = 1,   // may begin a double-byte character
  kTrailByte = 2,  // may end one
  kKanaByte = 4,   // a single-byte kana, which stands alone
};

// Fixes the byte classes from the process's ANSI code page. Called once,
// before anything is drawn.
void InitByteClasses(void);

// The classes of one byte value, as fixed by InitByteClasses.
int ByteClassesOf(BYTE value);

// Draws the 20 rows of the view at topLine into `dc`, which has the dump
// font selected. Bytes come from the span buffers at (topLine - spanStart)
// lines on; a view whose bytes would lie outside the buffers draws zeros
// for those bytes instead of reading past them.
void DrawDump(HDC dc);
