// Talking to the program's dialogs and message boxes from outside, as a
// user would: reading their texts and pressing their buttons.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace driver {

enum : int {
  kPromptEditId = 1012,       // IDC_INPUT of the comparison and address dialogs
  kMessageBoxTextId = 0xFFFF  // the static text of a message box
};

// The text of a window through WM_GETTEXT (works across processes).
std::string ControlText(HWND control);

struct DialogButton {
  int id = 0;
  std::string text;
};

// The visible push buttons among the children of `dialog`, in Z order.
std::vector<DialogButton> VisibleButtons(HWND dialog);

struct MessageBoxView {
  HWND box = NULL;
  std::string text;     // static 0xFFFF, code page 932 bytes
  std::string caption;  // the box's title
  HWND owner = NULL;    // GetWindow(GW_OWNER)
  std::vector<DialogButton> buttons;  // the visible ones
};
MessageBoxView ReadMessageBox(HWND box);

// The caption that MessageBoxA gives a box whose caption argument is NULL
// on this system ("エラー" under a Japanese Wine), found by showing such a
// box from the driver itself once and reading it.
const std::string& DefaultMessageBoxCaption();

// Presses OK (posts WM_COMMAND IDOK) and waits until the box is gone.
bool CloseMessageBox(HWND box);

// Types `text` into the comparison prompt's edit box (WM_SETTEXT) and
// presses OK; or presses Cancel. Both return once the dialog is gone.
bool AnswerComparePrompt(HWND prompt, const std::string& text);
bool CancelComparePrompt(HWND prompt);

// Posts WM_COMMAND with `id` (IDOK, IDCANCEL, ...) to a dialog.
void PressDialogButton(HWND dialog, int id);

// The window that has the keyboard focus in the GUI thread that owns
// `window` (GetGUIThreadInfo), or NULL.
HWND FocusInThreadOf(HWND window);

}  // namespace driver
