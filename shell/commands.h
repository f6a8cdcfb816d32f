#pragma once

#include <windows.h>

// Carries out a command of the main window's menus.
void RunCommand(HWND window, WORD command);

// Opens the one-item popup menu at a right-button release in the client
// area; `lParam` holds the cursor's client coordinates.
void ShowPopupMenu(HWND window, LPARAM lParam);
