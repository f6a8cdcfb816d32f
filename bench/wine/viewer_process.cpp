/*
 * Starts the viewer as a child process, answers its opening prompt and finds its windows by
 * polling the desktop, so that benchmarks can drive it with messages. StartViewer fills the Viewer
 * that the other calls read, and QuitViewer ends the process and clears it. PeakWorkingSet needs
 * the process handle, so it has to run before QuitViewer.
 */
#include "viewer_process.h"

#include <psapi.h>
#include <stdio.h>
#include <string.h>

namespace bench {

namespace {

enum {
  kInputId = 1012,
  kQuitCommand = 40002,
  kStartTimeoutMs = 60000,
};

struct WindowSearch {
  DWORD processId;
  const char* className;
  HWND found;
};

// TRUE continues the enumeration and FALSE ends it at the first match, so the result travels in
// `found`, not in what EnumWindows returns.
BOOL CALLBACK MatchWindow(HWND window, LPARAM param) {
  WindowSearch* search = reinterpret_cast<WindowSearch*>(param);
  DWORD owner = 0;
  GetWindowThreadProcessId(window, &owner);
  if (owner != search->processId || !IsWindowVisible(window)) return TRUE;
  char name[64];
  if (GetClassNameA(window, name, sizeof name) == 0) return TRUE;
  if (strcmp(name, search->className) != 0) return TRUE;
  search->found = window;
  return FALSE;
}

HWND WaitForWindow(DWORD processId, const char* className, DWORD timeoutMs) {
  const DWORD start = GetTickCount();
  // Looks at least once, even with a timeout of 0. The unsigned difference survives the tick
  // counter's wrap: from 0xFFFFFFF0 to 0x10 is 32 ms.
  do {
    WindowSearch search = {processId, className, NULL};
    EnumWindows(MatchWindow, reinterpret_cast<LPARAM>(&search));
    if (search.found != NULL) return search.found;
    Sleep(10);
  } while (GetTickCount() - start < timeoutMs);
  return NULL;
}

}  // namespace

bool StartViewer(const std::string& exe, const std::string& mainFile,
                 const std::string& compareFile, Viewer* viewer) {
  std::string commandLine = "\"" + exe + "\" " + mainFile;
  STARTUPINFOA startup = {};
  startup.cb = sizeof startup;
  // Cleared first, so that QuitViewer does nothing if the process never starts. After a later
  // failure the process still runs, and its handles stay here for QuitViewer.
  memset(viewer, 0, sizeof *viewer);
  if (!CreateProcessA(NULL, &commandLine[0], NULL, NULL, FALSE, 0, NULL, NULL, &startup,
                      &viewer->process)) {
    fprintf(stderr, "viewer_bench: cannot start %s (error %lu)\n", exe.c_str(),
            (unsigned long)GetLastError());
    return false;
  }

  HWND prompt = WaitForDialog(*viewer, kStartTimeoutMs);
  if (prompt == NULL) {
    fprintf(stderr, "viewer_bench: the comparison prompt did not appear\n");
    return false;
  }
  // Sent, not posted: the text must be in the field before OK is handled.
  SendMessageA(GetDlgItem(prompt, kInputId), WM_SETTEXT, 0, (LPARAM)compareFile.c_str());
  PostMessageA(prompt, WM_COMMAND, IDOK, 0);

  viewer->mainWindow = WaitForWindow(viewer->process.dwProcessId, "m3", kStartTimeoutMs);
  if (viewer->mainWindow == NULL) {
    fprintf(stderr, "viewer_bench: the main window did not appear\n");
    return false;
  }
  WaitForInputIdle(viewer->process.hProcess, kStartTimeoutMs);
  SyncWithViewer(*viewer);
  return true;
}

HWND WaitForDialog(const Viewer& viewer, DWORD timeoutMs) {
  return WaitForWindow(viewer.process.dwProcessId, "#32770", timeoutMs);
}

// A sent message returns only after the window's thread has handled it, so the handler that was
// running there has finished by then.
void SyncWithViewer(const Viewer& viewer) { SendMessageA(viewer.mainWindow, WM_NULL, 0, 0); }

SIZE_T PeakWorkingSet(const Viewer& viewer) {
  PROCESS_MEMORY_COUNTERS counters = {};
  counters.cb = sizeof counters;
  if (!GetProcessMemoryInfo(viewer.process.hProcess, &counters, sizeof counters)) return 0;
  return counters.PeakWorkingSetSize;
}

// Without a main window no quit command is posted, and the process is terminated if it has not
// ended after 10 seconds. The cleared handle makes a second call harmless.
void QuitViewer(Viewer* viewer) {
  if (viewer->process.hProcess == NULL) return;
  if (viewer->mainWindow != NULL) PostMessageA(viewer->mainWindow, WM_COMMAND, kQuitCommand, 0);
  if (WaitForSingleObject(viewer->process.hProcess, 10000) != WAIT_OBJECT_0) {
    TerminateProcess(viewer->process.hProcess, 1);
    WaitForSingleObject(viewer->process.hProcess, 10000);
  }
  CloseHandle(viewer->process.hThread);
  CloseHandle(viewer->process.hProcess);
  memset(viewer, 0, sizeof *viewer);
}

}  // namespace bench
