/*
 * Finds the windows that the viewer opens by checking its process's windows repeatedly until one
 * matches or the time runs out, and enters text into the address dialog once a caller has found
 * it. The searches also give up as soon as the viewer has ended, so a crash does not cost the
 * whole timeout.
 */
#include "driver/command_windows.h"

#include "driver/dialogs.h"

namespace driver {

const char kAddressDialogCaption[] = "\x83\x41\x83\x68\x83\x8c\x83\x58";
const char kAboutDialogCaption[] = "\xca\xde\xb0\xbc\xde\xae\xdd\x8f\xee\x95\xf1";

HWND WaitForDialogCaptioned(const ViewerProcess& viewer, const std::string& caption,
                            DWORD timeoutMs) {
  HWND found = NULL;
  // The result of WaitUntil is not used: the predicate is also true when the viewer has ended, so
  // only `found` tells success from failure.
  WaitUntil(
      [&] {
        for (HWND window : WindowsOfProcess(viewer.info.dwProcessId, "#32770")) {
          if (WindowTextOf(window) == caption) {
            found = window;
            return true;
          }
        }
        return !IsRunning(viewer);
      },
      timeoutMs);
  return found;
}

size_t VisibleDialogCount(const ViewerProcess& viewer) {
  return WindowsOfProcess(viewer.info.dwProcessId, "#32770").size();
}

HWND WaitForPopupMenu(const ViewerProcess& viewer, DWORD timeoutMs) {
  HWND found = NULL;
  WaitUntil(
      [&] {
        const std::vector<HWND> menus = WindowsOfProcess(viewer.info.dwProcessId, "#32768");
        if (!menus.empty()) found = menus[0];
        return found != NULL || !IsRunning(viewer);
      },
      timeoutMs);
  return found;
}

bool WaitForDestroyed(HWND window, DWORD timeoutMs) {
  return WaitUntil([&] { return !IsWindow(window); }, timeoutMs);
}

void EnterAddress(HWND dialog, const std::string& text) {
  DWORD_PTR result = 0;
  // The text is sent, so the edit box has it before the OK that is posted behind it is handled.
  SendMessageTimeoutA(GetDlgItem(dialog, kPromptEditId), WM_SETTEXT, 0,
                      reinterpret_cast<LPARAM>(text.c_str()), SMTO_ABORTIFHUNG, kAnswerTimeoutMs, &result);
  PressDialogButton(dialog, IDOK);
}

}  // namespace driver
