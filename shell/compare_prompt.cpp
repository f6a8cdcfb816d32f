/*
 * Asks for the comparison file's path: PromptComparePath returns only once CompareDlgProc has
 * ended the dialog, and OK stores the typed text in comparePath before that. Opens no file; the
 * caller loads the spans afterwards.
 */
#include "compare_prompt.h"

#include "../engine/viewer_state.h"
#include "../resources/resource.h"
#include "shell_texts.h"

void PromptComparePath(void) {
  DialogBoxParamA(viewerState.appInstance, MAKEINTRESOURCEA(IDD_COMPARE), NULL,
                  CompareDlgProc, 0);
}

static void DrawCompareLabel(HWND dialog) {
  // GetDC, unlike BeginPaint, leaves the update region in place for the dialog manager's painting.
  HDC dc = GetDC(dialog);
  TextOutA(dc, 0, 0, kCompareLabel, kCompareLabelBytes);
  ReleaseDC(dialog, dc);
}

INT_PTR CALLBACK CompareDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  switch (message) {
    case WM_INITDIALOG:
      return TRUE;
    case WM_PAINT:
      DrawCompareLabel(dialog);
      return FALSE;  // the dialog manager's own painting follows
    case WM_COMMAND:
      switch (LOWORD(wParam)) {
        case IDOK:
          GetDlgItemTextA(dialog, IDC_INPUT, viewerState.comparePath, kCompareReadLimit);
          return EndDialog(dialog, 0);
        case IDCANCEL:
          return EndDialog(dialog, 0);
        default:
          return FALSE;
      }
    default:
      return FALSE;
  }
}
