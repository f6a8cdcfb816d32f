// The About box. Its one button, Enter, Escape and the close box all arrive
// as IDCANCEL.
#include "dialogs.h"

INT_PTR CALLBACK AboutDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  switch (message) {
    case WM_INITDIALOG:
      return TRUE;
    case WM_COMMAND:
      if (LOWORD(wParam) == IDCANCEL) return EndDialog(dialog, 0);
      return FALSE;
    default:
      return FALSE;
  }
}
