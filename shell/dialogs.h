#pragma once

#include <windows.h>

// The address dialog: accepts an address from 0 to fileSize into
// jumpAddress and then sets dialogAccepted to 1.
INT_PTR CALLBACK AddressDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

INT_PTR CALLBACK AboutDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
