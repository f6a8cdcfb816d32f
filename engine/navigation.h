// Moving the view through the main file, and keeping the spans placed so
// that they hold it.
#pragma once

#include "platform.h"

// The timer of the main window that carries a long search on.
enum { kSearchTimerId = 1 };

// Handles one WM_KEYDOWN or WM_VSCROLL of the main window: re-places the
// spans when the view is near their edges, moves topLine, and redraws the
// rows into keptDC. For WM_VSCROLL the low word of wParam is the scroll
// code and, for SB_THUMBPOSITION, the high word is the thumb's position.
// F6 searches for the next difference and Shift+F6 for the previous one;
// while a search runs, Esc cancels it and every other message waits.
void ScrollView(UINT message, WPARAM wParam);

// The next slice of a running search, at the search timer's WM_TIMER.
void ContinueDifferenceSearch(void);

// Ends a running search where it is (the view stays), with its timer and
// wait cursor. Does nothing when no search runs.
void StopDifferenceSearch(void);

// Shows the line of jumpAddress in the first row, with the spans reloaded
// from 160 lines above it (or from line 0), and redraws the rows.
void JumpToAddress(void);
