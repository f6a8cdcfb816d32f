// The address dialog, which takes the hexadecimal address to jump to.
#include <stdio.h>
#include <string.h>

#include "../engine/viewer_state.h"
#include "../resources/resource.h"
#include "dialogs.h"
#include "shell_texts.h"

enum { kAddressReadLimit = 9 };  // eight digits and the NUL

// "終了アドレス : " and the main file's last offset, without the line feed.
static void DrawEndAddress(HWND dialog) {
  char text[64];
  snprintf(text, sizeof text, kEndAddressFormat, (unsigned)(viewerState.fileSize - 1));
  HDC dc = GetDC(dialog);
  TextOutA(dc, 0, 0, text, (int)strlen(text) - 1);
  ReleaseDC(dialog, dc);
}

// Scans the entry into jumpAddress; an entry without digits keeps the value
// of the last scan. Only an address from 0 to fileSize ends the dialog.
static INT_PTR AcceptAddress(HWND dialog) {
  char entry[kAddressReadLimit];
  GetDlgItemTextA(dialog, IDC_INPUT, entry, kAddressReadLimit);
  sscanf(entry, "%x", &viewerState.jumpAddress);
  if (viewerState.jumpAddress > (uint32_t)viewerState.fileSize) return FALSE;
  viewerState.dialogAccepted = 1;
  return EndDialog(dialog, 0);
}

INT_PTR CALLBACK AddressDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  switch (message) {
    case WM_INITDIALOG:
      viewerState.dialogAccepted = 0;
      return TRUE;
    case WM_PAINT:
      DrawEndAddress(dialog);
      viewerState.dialogAccepted = 0;
      return FALSE;  // the dialog manager's own painting follows
    case WM_COMMAND:
      switch (LOWORD(wParam)) {
        case IDOK:
          return AcceptAddress(dialog);
        case IDCANCEL:
          viewerState.dialogAccepted = 0;
          return EndDialog(dialog, 0);
        default:
          // When Enter accepts an address typed into the edit box, the box
          // loses the focus as the dialog closes and says so after the
          // acceptance; that notice is not the user's and must not
          // withdraw it. Every other command does.
          if (LOWORD(wParam) == IDC_INPUT && HIWORD(wParam) == EN_KILLFOCUS) return FALSE;
          viewerState.dialogAccepted = 0;
          return FALSE;
      }
    default:
      return FALSE;
  }
}
