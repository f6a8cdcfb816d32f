/*
 * Reads dialogs through window messages with a time limit and answers them by posting button
 * commands, so that a hung viewer cannot block the driver. The answering functions post the
 * command and then wait for the window to go away. The caption probe uses the same reading and
 * pressing functions on a box in the driver's own process.
 */
#include "driver/dialogs.h"

#include "driver/viewer_process.h"

namespace driver {

std::string ControlText(HWND control) {
  if (control == NULL) return std::string();
  char text[4096] = {};
  DWORD_PTR length = 0;
  // `length` is the count that WM_GETTEXT returns, without the terminating NUL, so a longer text
  // is cut to 4095 bytes.
  if (!SendMessageTimeoutA(control, WM_GETTEXT, sizeof text, reinterpret_cast<LPARAM>(text),
                           SMTO_ABORTIFHUNG, kAnswerTimeoutMs, &length))
    return std::string();
  return std::string(text, length);
}

namespace {

BOOL CALLBACK CollectVisibleButton(HWND child, LPARAM parameter) {
  auto* buttons = reinterpret_cast<std::vector<DialogButton>*>(parameter);
  if (ClassNameOf(child) != "Button" || !IsWindowVisible(child)) return TRUE;
  buttons->push_back(DialogButton{GetDlgCtrlID(child), ControlText(child)});
  return TRUE;
}

}  // namespace

std::vector<DialogButton> VisibleButtons(HWND dialog) {
  std::vector<DialogButton> buttons;
  EnumChildWindows(dialog, CollectVisibleButton, reinterpret_cast<LPARAM>(&buttons));
  return buttons;
}

MessageBoxView ReadMessageBox(HWND box) {
  MessageBoxView view;
  view.box = box;
  view.text = ControlText(GetDlgItem(box, kMessageBoxTextId));
  view.caption = ControlText(box);
  view.owner = GetWindow(box, GW_OWNER);
  view.buttons = VisibleButtons(box);
  return view;
}

namespace {

const char kProbeText[] = "dumpview test driver: default caption probe";

// MessageBoxA returns only once its box is answered, so it needs a thread of its own while the
// driver looks for the box.
DWORD WINAPI ShowProbeBox(LPVOID) {
  MessageBoxA(NULL, kProbeText, NULL, MB_OK);
  return 0;
}

std::string ReadDefaultCaption() {
  DWORD threadId = 0;
  HANDLE thread = CreateThread(NULL, 0, ShowProbeBox, NULL, 0, &threadId);
  if (thread == NULL) return "(no probe thread)";
  std::string caption = "(probe box not found)";
  HWND probe = NULL;
  WaitUntil([&] {
    for (HWND window : WindowsOfProcess(GetCurrentProcessId(), "#32770")) {
      // The thread id rules out other dialogs of the driver; the text check makes a box whose
      // static is not filled yet wait for the next round.
      if (GetWindowThreadProcessId(window, NULL) != threadId) continue;
      if (ControlText(GetDlgItem(window, kMessageBoxTextId)) != kProbeText) continue;
      probe = window;
      return true;
    }
    return false;
  });
  if (probe != NULL) {
    caption = ControlText(probe);
    PressDialogButton(probe, IDOK);
  }
  // A box that was not found is never answered, so its thread would stay inside MessageBoxA; it is
  // ended by force after the bound.
  if (WaitForSingleObject(thread, kWindowTimeoutMs) != WAIT_OBJECT_0) {
    TerminateThread(thread, 1);
  }
  CloseHandle(thread);
  return caption;
}

}  // namespace

const std::string& DefaultMessageBoxCaption() {
  // The probe runs at the first call only; a placeholder such as "(probe box not found)" is kept
  // for later calls too.
  static const std::string caption = ReadDefaultCaption();
  return caption;
}

void PressDialogButton(HWND dialog, int id) {
  // Posted, not sent: a handler that opens another modal dialog would hold up a sender until that
  // dialog closed.
  PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
               reinterpret_cast<LPARAM>(GetDlgItem(dialog, id)));
}

bool CloseMessageBox(HWND box) {
  PressDialogButton(box, IDOK);
  return WaitForWindowGone(box);
}

bool AnswerComparePrompt(HWND prompt, const std::string& text) {
  HWND edit = GetDlgItem(prompt, kPromptEditId);
  if (edit == NULL) return false;
  DWORD_PTR result = 0;
  SendMessageTimeoutA(edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()),
                      SMTO_ABORTIFHUNG, kAnswerTimeoutMs, &result);
  PressDialogButton(prompt, IDOK);
  return WaitForWindowGone(prompt);
}

bool CancelComparePrompt(HWND prompt) {
  PressDialogButton(prompt, IDCANCEL);
  return WaitForWindowGone(prompt);
}

HWND FocusInThreadOf(HWND window) {
  GUITHREADINFO info = {};
  // GetGUIThreadInfo fails unless cbSize is set beforehand.
  info.cbSize = sizeof info;
  if (!GetGUIThreadInfo(GetWindowThreadProcessId(window, NULL), &info)) return NULL;
  return info.hwndFocus;
}

}  // namespace driver
