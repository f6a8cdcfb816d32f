// The real program in a process of its own: started on a file, its
// comparison prompt answered, its main window found, and ended.
#pragma once

#include <windows.h>

#include <string>

namespace bench {

struct Viewer {
  PROCESS_INFORMATION process;
  HWND mainWindow;
};

// Starts `exe` on `mainFile` (a path without blanks), types `compareFile`
// into the comparison prompt and accepts it, and waits until the main
// window is shown. Returns false, with a message, when any of it fails.
bool StartViewer(const std::string& exe, const std::string& mainFile,
                 const std::string& compareFile, Viewer* viewer);

// A visible dialog (class #32770) of the viewer's process, waiting up to
// `timeoutMs`; null when none appears.
HWND WaitForDialog(const Viewer& viewer, DWORD timeoutMs);

// Returns once the viewer's thread has handled everything sent before.
void SyncWithViewer(const Viewer& viewer);

// The process's peak working set in bytes, 0 when it cannot be read.
SIZE_T PeakWorkingSet(const Viewer& viewer);

// The quit command, then a wait for the process to end.
void QuitViewer(Viewer* viewer);

}  // namespace bench
