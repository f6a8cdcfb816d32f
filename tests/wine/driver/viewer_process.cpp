/*
 * Starts one process, finds its windows from outside and ends it. LaunchViewer opens the process
 * handles kept in a ViewerProcess and EndViewer closes them; `started` tells whether they are
 * open, and the functions that take a viewer test it before they use a handle. Windows are found
 * by walking the top-level windows and comparing process ids, then sorted by KindOf from class
 * name and control ids. WaitForWindowOf repeats that search through WaitUntil until a window or
 * the end of the process decides it.
 */
#include "driver/viewer_process.h"

#include <algorithm>

#include "driver/driver_options.h"

namespace driver {

bool LaunchViewer(ViewerProcess* viewer, const std::string& arguments,
                  const std::string& workFolder, std::string* error) {
  // A viewer that is still started is ended first, since CreateProcessA overwrites `info` and the
  // old handles would be lost.
  EndViewer(viewer);
  // The name is quoted so that a blank in the build path cannot split it;
  // the blank after it is skipped before WinMain sees the rest.
  std::string commandLine = "\"" + ViewerPath() + "\"";
  if (!arguments.empty()) commandLine += " " + arguments;
  // CreateProcessA takes a writable buffer, so it gets a copy, and `commandLine` stays intact for
  // the error text.
  std::vector<char> writable(commandLine.begin(), commandLine.end());
  writable.push_back('\0');

  STARTUPINFOA startup = {};
  startup.cb = sizeof startup;
  // With no application name given, the system takes the program from the quoted first word. An
  // empty `workFolder` becomes NULL, which means the driver's own current directory.
  const BOOL created =
      CreateProcessA(NULL, writable.data(), NULL, NULL, FALSE, 0, NULL,
                     workFolder.empty() ? NULL : workFolder.c_str(), &startup, &viewer->info);
  if (!created) {
    if (error != nullptr) {
      *error = "CreateProcessA failed with error " + std::to_string(GetLastError()) +
               " for " + commandLine;
    }
    viewer->info = PROCESS_INFORMATION{};
    return false;
  }
  viewer->started = true;
  WatchProcess(viewer->info.dwProcessId);
  return true;
}

bool IsRunning(const ViewerProcess& viewer) {
  // A bound of 0 only looks: a process handle is signalled once the process has ended, so
  // WAIT_TIMEOUT means that it still runs.
  return viewer.started && WaitForSingleObject(viewer.info.hProcess, 0) == WAIT_TIMEOUT;
}

bool WaitForExit(const ViewerProcess& viewer, DWORD timeoutMs, DWORD* exitCode) {
  if (!viewer.started) return false;
  // This wait blocks on the handle instead of polling through WaitUntil, so it has to report its
  // own failure.
  if (WaitForSingleObject(viewer.info.hProcess, timeoutMs) != WAIT_OBJECT_0) {
    ReportFailedWait(__func__, __FILE__, __LINE__, timeoutMs);
    return false;
  }
  DWORD code = 0;
  // Read only after the wait has succeeded, because a running process would give STILL_ACTIVE
  // (259) as its code. *exitCode is left untouched on each path that returns false.
  if (!GetExitCodeProcess(viewer.info.hProcess, &code)) return false;
  if (exitCode != nullptr) *exitCode = code;
  return true;
}

void EndViewer(ViewerProcess* viewer) {
  if (!viewer->started) return;
  if (WaitForSingleObject(viewer->info.hProcess, 0) == WAIT_TIMEOUT) {
    TerminateProcess(viewer->info.hProcess, 99);
    // TerminateProcess only begins the ending. Without this wait the process could still hold its
    // files and working folder when the caller goes on to delete them.
    WaitForSingleObject(viewer->info.hProcess, kExitTimeoutMs);
  }
  CloseHandle(viewer->info.hThread);
  CloseHandle(viewer->info.hProcess);
  // Back to the state of a viewer never started, so that a second call returns at once and no
  // closed handle is used again.
  viewer->info = PROCESS_INFORMATION{};
  viewer->started = false;
}

namespace {

struct WindowSearch {
  DWORD processId;
  const char* className;
  bool visibleOnly;
  std::vector<HWND> found;
};

// Returns TRUE for skipped windows too, because FALSE would stop EnumWindows before it has seen
// the rest.
BOOL CALLBACK CollectWindowOfProcess(HWND window, LPARAM parameter) {
  WindowSearch* search = reinterpret_cast<WindowSearch*>(parameter);
  DWORD owner = 0;
  GetWindowThreadProcessId(window, &owner);
  if (owner != search->processId) return TRUE;
  if (search->visibleOnly && !IsWindowVisible(window)) return TRUE;
  if (search->className != nullptr && ClassNameOf(window) != search->className) return TRUE;
  search->found.push_back(window);
  return TRUE;
}

}  // namespace

std::vector<HWND> WindowsOfProcess(DWORD processId, const char* className, bool visibleOnly) {
  WindowSearch search{processId, className, visibleOnly, {}};
  // EnumWindows makes its calls before it returns, so the address of the local `search` stays
  // valid for the callback.
  EnumWindows(CollectWindowOfProcess, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

std::string ClassNameOf(HWND window) {
  char name[256] = {};
  GetClassNameA(window, name, sizeof name);
  return name;
}

std::string WindowTextOf(HWND window) {
  char text[4096] = {};
  // The length leaves out the final NUL, so at most 4095 bytes come back. For a window of another
  // process this reads the caption, not the text typed into an edit control.
  const int length = GetWindowTextA(window, text, sizeof text);
  return std::string(text, length > 0 ? (size_t)length : 0);
}

const char* WindowKindName(WindowKind kind) {
  switch (kind) {
    case WindowKind::kNone: return "no window";
    case WindowKind::kComparePrompt: return "comparison prompt";
    case WindowKind::kMessageBox: return "message box";
    case WindowKind::kOtherDialog: return "other dialog";
    case WindowKind::kMainWindow: return "main window";
    case WindowKind::kOther: return "other window";
    case WindowKind::kExited: return "process exited";
  }
  // Reached only by a value outside the enumeration, as each enumerator has its case above.
  return "?";
}

namespace {

BOOL CALLBACK CountStaticChild(HWND child, LPARAM parameter) {
  if (ClassNameOf(child) == "Static") ++*reinterpret_cast<int*>(parameter);
  return TRUE;
}

int StaticChildren(HWND dialog) {
  int count = 0;
  // EnumChildWindows also visits children of children, so nested statics are counted as well.
  EnumChildWindows(dialog, CountStaticChild, reinterpret_cast<LPARAM>(&count));
  return count;
}

}  // namespace

// The address dialog has the same edit box 1012 as the comparison prompt,
// but also a static label; the About box has statics of id 0xFFFF like a
// message box, but not the message box's icon static (1088 under Wine,
// 20 under Windows).
WindowKind KindOf(HWND window) {
  // The order of the tests matters: a dialog with control 1012 is decided by its statics alone and
  // is never taken for a message box. With 1012 and one static the count is 1, which gives
  // kOtherDialog; with none it is kComparePrompt.
  const std::string className = ClassNameOf(window);
  if (className == "m3") return WindowKind::kMainWindow;
  if (className != "#32770") return WindowKind::kOther;
  if (GetDlgItem(window, 1012) != NULL) {
    return StaticChildren(window) == 0 ? WindowKind::kComparePrompt : WindowKind::kOtherDialog;
  }
  const bool hasIconStatic = GetDlgItem(window, 1088) != NULL || GetDlgItem(window, 20) != NULL;
  if (GetDlgItem(window, 0xFFFF) != NULL && hasIconStatic) return WindowKind::kMessageBox;
  return WindowKind::kOtherDialog;
}

FoundWindow WaitForWindowOf(const ViewerProcess& viewer, std::vector<WindowKind> wanted,
                            DWORD timeoutMs, const std::vector<HWND>& ignore) {
  // Stays kNone with a NULL window if the viewer was not started or the bound passes.
  FoundWindow result;
  if (!viewer.started) return result;
  WaitUntil(
      [&] {
        // Made anew for each look and used only after the whole loop, so a wanted window wins even
        // when an unwanted one is listed before it.
        FoundWindow unwanted;
        for (HWND window : WindowsOfProcess(viewer.info.dwProcessId)) {
          if (std::find(ignore.begin(), ignore.end(), window) != ignore.end()) continue;
          const WindowKind kind = KindOf(window);
          if (wanted.empty() || std::find(wanted.begin(), wanted.end(), kind) != wanted.end()) {
            result = FoundWindow{kind, window};
            return true;
          }
          // Menus and other windows that the system shows for a moment
          // (the drop-down of the menu bar on the way to its command) are
          // passed over.
          if (kind == WindowKind::kOther) continue;
          if (unwanted.window == NULL) unwanted = FoundWindow{kind, window};
        }
        // A window of the program of a kind not wanted ends the wait too,
        // so that the test can say what came instead.
        if (unwanted.window != NULL) {
          result = unwanted;
          return true;
        }
        // Asked last, so the end of the process is reported only when this look found no window to
        // return.
        if (!IsRunning(viewer)) {
          result.kind = WindowKind::kExited;
          return true;
        }
        return false;
      },
      timeoutMs);
  return result;
}

FoundWindow WaitForAnyWindow(const ViewerProcess& viewer, DWORD timeoutMs,
                             const std::vector<HWND>& ignore) {
  // An empty list of kinds accepts each window not ignored, kOther included.
  return WaitForWindowOf(viewer, {}, timeoutMs, ignore);
}

bool WaitForWindowGone(HWND window, DWORD timeoutMs) {
  return WaitUntil([&] { return !IsWindow(window); }, timeoutMs);
}

bool ResizeWindow(HWND window, int width, int height) {
  // The flags make the system ignore the zero position and the NULL window order. The result is
  // not tested here; the poll below decides by the size the window really has.
  SetWindowPos(window, NULL, 0, 0, width, height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  return WaitUntil([&] {
    RECT bounds = {};
    GetWindowRect(window, &bounds);
    return bounds.right - bounds.left == width && bounds.bottom - bounds.top == height;
  });
}

}  // namespace driver
