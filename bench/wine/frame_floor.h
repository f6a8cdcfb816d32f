// The floor of one frame: the 20 rows that the viewer draws (360 TextOutA
// calls with the dump font's request) drawn by this process into a kept
// device context of a window of its own.
#pragma once

#include <windows.h>

namespace bench {

// Opens the window, shown, with the dump font selected into its kept
// device context. Returns that context.
HDC OpenFloorWindow();

// Moves the window's scroll-bar thumb and, with `redraw`, redraws the bar,
// as the viewer does at every release of its thumb.
void SetFloorThumb(int position, bool redraw);

// Lets the window system work through what this process has queued.
void PumpMessages();

// Draws one frame of pre-formatted rows: those of the 200,000-byte
// pattern file at `topLine`, laid out as the viewer lays them out.
void DrawFloorFrame(HDC dc, int topLine);

}  // namespace bench
