// Finding the windows that the program's commands open: its dialogs by
// caption (the address dialog and the comparison prompt both hold the edit
// box 1012, so their kind does not tell them apart) and its popup menus.
#pragma once

#include <windows.h>

#include <string>

#include "driver/viewer_process.h"

namespace driver {

// Captions, as code page 932 bytes.
extern const char kAddressDialogCaption[];  // アドレス
extern const char kAboutDialogCaption[];    // ﾊﾞｰｼﾞｮﾝ情報

enum : int {
  kCommandQuit = 40002,
  kCommandAbout = 40006,
  kCommandJump = 40014,
  kCommandCompare = 40015,
};

// A visible dialog ("#32770") of the process with exactly this caption, or
// NULL when none appeared within the bound.
HWND WaitForDialogCaptioned(const ViewerProcess& viewer, const std::string& caption,
                            DWORD timeoutMs = kWindowTimeoutMs);

// The dialogs ("#32770") of the process that are visible now.
size_t VisibleDialogCount(const ViewerProcess& viewer);

// A visible popup menu window ("#32768") of the process, or NULL.
HWND WaitForPopupMenu(const ViewerProcess& viewer, DWORD timeoutMs = kWindowTimeoutMs);

// Waits until `window` has been destroyed (a modal dialog is destroyed
// just before the call that showed it returns).
bool WaitForDestroyed(HWND window, DWORD timeoutMs = kWindowTimeoutMs);

// Types `text` into the address dialog's edit box (WM_SETTEXT) and
// presses OK (posts WM_COMMAND IDOK).
void EnterAddress(HWND dialog, const std::string& text);

}  // namespace driver
