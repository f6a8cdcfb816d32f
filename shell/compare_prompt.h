#pragma once

#include <windows.h>

// Asks for the comparison file in a modal dialog without owner; comparePath
// is replaced only when the user accepts.
void PromptComparePath(void);

INT_PTR CALLBACK CompareDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
