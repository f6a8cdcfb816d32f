// Starting the program under test, finding its windows and ending it.
//
// Every wait polls with a generous bound and returns as soon as what it
// waits for is there: under Wine without a window manager the next window
// can take a second or two to appear after a dialog closes.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "driver/input_state.h"

namespace driver {

// Bounds for the waits, in milliseconds.
enum : DWORD {
  kWindowTimeoutMs = 20000,  // a window of the program to appear or go
  kExitTimeoutMs = 15000,    // the process to end after it was told to
  kAnswerTimeoutMs = 20000,  // the program to handle a message sent to it
  kPollIntervalMs = 20,
};

struct ViewerProcess {
  PROCESS_INFORMATION info = {};
  bool started = false;
};

// Starts the program with the command line "<program> <arguments>" in
// `workFolder`; WinMain then receives `arguments` (after the name and the
// blank). An empty `arguments` gives the program's name alone. Returns
// false, with the reason in *error, when the process cannot be created.
bool LaunchViewer(ViewerProcess* viewer, const std::string& arguments,
                  const std::string& workFolder, std::string* error = nullptr);

bool IsRunning(const ViewerProcess& viewer);

// Waits for the process to end; true with its exit code once it has.
bool WaitForExit(const ViewerProcess& viewer, DWORD timeoutMs, DWORD* exitCode);

// Ends the process if it is still running (TerminateProcess), waits for
// it to be gone and closes the handles. Safe to call more than once.
void EndViewer(ViewerProcess* viewer);

// The top-level windows that belong to the process (EnumWindows and
// GetWindowThreadProcessId), optionally only those of one window class
// ("#32770" for dialogs and message boxes, "m3" for the main window) and
// only the visible ones.
std::vector<HWND> WindowsOfProcess(DWORD processId, const char* className = nullptr,
                                   bool visibleOnly = true);

std::string ClassNameOf(HWND window);
std::string WindowTextOf(HWND window);  // ANSI, code page 932 bytes

// What a top-level window of the program is.
enum class WindowKind {
  kNone,           // nothing appeared within the bound
  kComparePrompt,  // a dialog with the edit box 1012 and no static control
  kMessageBox,     // a dialog with the static text 0xFFFF and an icon static
  kOtherDialog,    // any other "#32770" window (address dialog, About box)
  kMainWindow,     // class "m3"
  kOther,          // any other top-level window
  kExited,         // the process ended before anything appeared
};
const char* WindowKindName(WindowKind kind);
WindowKind KindOf(HWND window);

struct FoundWindow {
  WindowKind kind = WindowKind::kNone;
  HWND window = NULL;
};

// Waits until the process shows a visible top-level window of one of the
// `wanted` kinds and returns it; when it shows a dialog, message box or
// main window of a kind not wanted, returns that one at once (so that the
// test can report it, e.g. a message box where the main window was
// expected). Other windows (kOther: a menu that is open on the way to its
// command) do not end the wait unless they are wanted. Windows in `ignore`
// (already seen) are skipped.
FoundWindow WaitForWindowOf(const ViewerProcess& viewer, std::vector<WindowKind> wanted,
                            DWORD timeoutMs = kWindowTimeoutMs,
                            const std::vector<HWND>& ignore = {});

// The first visible window of the process of any kind.
FoundWindow WaitForAnyWindow(const ViewerProcess& viewer, DWORD timeoutMs = kWindowTimeoutMs,
                             const std::vector<HWND>& ignore = {});

// Waits until `window` has been destroyed. A dialog or message box is
// hidden as it ends but destroyed only once its modal loop has returned;
// until then a message posted to the program may still be dispatched
// inside that loop, and whatever it opens is cut short when the dialog
// goes. So the next step waits for the destruction, not the hiding.
bool WaitForWindowGone(HWND window, DWORD timeoutMs = kWindowTimeoutMs);

// Gives a window of the program a new outer size (SetWindowPos, without
// moving or activating it) and waits until its client area has taken it;
// true once it has. The program repaints the whole client area on the
// WM_SIZE that follows.
bool ResizeWindow(HWND window, int width, int height);

// Polls `condition` until it holds or the bound passes; true if it held.
// A wait (of a bound above 0) that runs out writes where it was (the
// caller's function, file and line) and the state of the input at that
// moment to standard error (ReportFailedWait).
template <typename Condition>
bool WaitUntil(Condition condition, DWORD timeoutMs = kWindowTimeoutMs,
               const char* function = __builtin_FUNCTION(), const char* file = __builtin_FILE(),
               int line = __builtin_LINE()) {
  const DWORD start = GetTickCount();
  for (;;) {
    if (condition()) return true;
    if (GetTickCount() - start >= timeoutMs) {
      // A bound of 0 is one look, whose "no" is an answer, not a failure.
      if (timeoutMs > 0) ReportFailedWait(function, file, line, timeoutMs);
      return false;
    }
    Sleep(kPollIntervalMs);
  }
}

}  // namespace driver
