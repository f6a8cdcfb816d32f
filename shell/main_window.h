#pragma once

#include <windows.h>

// Registers the class "m3" of the main window. Returns FALSE on failure.
BOOL RegisterMainWindowClass(HINSTANCE instance);

// Creates the main window, hidden, with mainMenu as its menu.
HWND CreateMainWindow(HINSTANCE instance);

LRESULT CALLBACK MainWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
