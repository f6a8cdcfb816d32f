// Moving the view through the main file, and keeping the spans placed so
// that they hold it.
#pragma once

#include "platform.h"

// Handles one WM_KEYDOWN or WM_VSCROLL of the main window: re-places the
// spans when the view is near their edges, moves topLine, and redraws the
// rows into keptDC. For WM_VSCROLL the low word of wParam is the scroll
// code and, for SB_THUMBPOSITION, the high word is the thumb's position.
void ScrollView(UINT message, WPARAM wParam);

// Shows the line of jumpAddress in the first row, with the spans reloaded
// from 160 lines above it (or from line 0), and redraws the rows.
void JumpToAddress(void);
