// The command table of the main window, and its right-button popup menu.
#include "commands.h"

#include "../engine/navigation.h"
#include "../engine/spans.h"
#include "../engine/viewer_state.h"
#include "../resources/resource.h"
#include "compare_prompt.h"
#include "dialogs.h"
#include "shell_texts.h"

static void ShowAbout(HWND window) {
  DialogBoxParamA(viewerState.appInstance, MAKEINTRESOURCEA(IDD_ABOUT), window, AboutDlgProc,
                  0);
}

static void AskAndJump(HWND window) {
  DialogBoxParamA(viewerState.appInstance, MAKEINTRESOURCEA(IDD_JUMP), window, AddressDlgProc,
                  0);
  if (viewerState.dialogAccepted == 1) JumpToAddress();
}

// A new comparison file, or the same one again when the prompt is
// cancelled: the view starts over from line 0 and the window is repainted.
static void ChangeComparisonFile(HWND window) {
  PromptComparePath();
  viewerState.spanStart = 0;
  viewerState.topLine = 0;
  ReloadSpans(0);
  SendMessageA(window, WM_SIZE, 0, 0);
}

void RunCommand(HWND window, WORD command) {
  // A command ends a running search first: the view stays where it is.
  StopDifferenceSearch();
  switch (command) {
    case IDM_QUIT:
      PostQuitMessage(0);
      break;
    case IDM_ABOUT:
      ShowAbout(window);
      break;
    case IDM_JUMP:
      AskAndJump(window);
      break;
    case IDM_COMPARE:
      ChangeComparisonFile(window);
      break;
    default:
      InvalidateRect(window, NULL, TRUE);
      break;
  }
}

void ShowPopupMenu(HWND window, LPARAM lParam) {
  POINT point;
  point.x = LOWORD(lParam);
  point.y = HIWORD(lParam);
  ClientToScreen(window, &point);

  HMENU menu = CreatePopupMenu();
  AppendMenuA(menu, MF_STRING, IDM_QUIT, kPopupQuitText);
  TrackPopupMenu(menu, TPM_RIGHTBUTTON, point.x, point.y, 0, window, NULL);
  DestroyMenu(menu);
}
