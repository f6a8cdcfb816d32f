// The program's entry: start-up and the message loop.
#include <windows.h>

#include "../engine/command_line.h"
#include "../engine/dump_renderer.h"
#include "../engine/spans.h"
#include "../engine/viewer_state.h"
#include "../resources/resource.h"
#include "compare_prompt.h"
#include "main_window.h"

static int RunMessageLoop(void) {
  MSG message;
  // GetMessageA gives 0 for WM_QUIT and -1 on an error; testing for more than 0 ends the loop on
  // both.
  while (GetMessageA(&message, NULL, 0, 0) > 0) {
    TranslateMessage(&message);
    DispatchMessageA(&message);
  }
  return (int)message.wParam;
}

int WINAPI WinMain(HINSTANCE instance, HINSTANCE previous, LPSTR commandLine, int) {
  InitByteClasses();

  if (previous == NULL && !RegisterMainWindowClass(instance)) return 0;
  TakeCommandLine(commandLine);
  // Must precede PromptComparePath, which passes this instance to its dialog.
  viewerState.appInstance = instance;
  viewerState.mainMenu = LoadMenuA(instance, MAKEINTRESOURCEA(IDR_MAINMENU));
  viewerState.topLine = 0;

  // Runs before ReloadSpans, which opens the path stored here. mainWindow is still null at this
  // point, so a message about a missing file has no owner.
  PromptComparePath();
  QueryMainFileSize();
  ReloadSpans(0);

  HWND window = CreateMainWindow(instance);
  if (window == NULL) return 0;
  viewerState.mainWindow = window;
  ShowWindow(window, SW_SHOW);
  UpdateWindow(window);

  return RunMessageLoop();
}
