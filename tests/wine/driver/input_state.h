// What decides where injected input goes, read from outside the program:
// the foreground window, the active and focus windows and the menu mode of
// each GUI thread of the program (GetGUIThreadInfo), the modifiers that the
// system holds down, and the window that X gives its keyboard focus
// (xdotool getwindowfocus, mapped to the Wine window that owns that X
// window). Every wait of the driver that runs out writes this to standard
// error together with the last input sent, so that a lost key press shows
// where the system sent it.
#pragma once

#include <windows.h>

#include <string>

namespace driver {

// The process whose threads the description covers (the program under
// test); 0 for none. LaunchViewer sets it.
void WatchProcess(DWORD processId);

// Records an input just sent (SendInput), with the time, for the report.
void NoteInputSent(const std::string& what);

// One line per item: foreground, each thread of the watched process, the
// system's modifiers, X's focus, the last input.
std::string DescribeInputState();

// The X window that has X's keyboard focus as xdotool reports it, or 0
// (with the reason in *error) when it cannot be read.
unsigned long XInputFocus(std::string* error = nullptr);

// The Wine window whose X window is `xWindow`, or NULL.
HWND WindowOfXWindow(unsigned long xWindow);

// Runs a command line of the host's shell and waits (5 s at most) until it
// has ended; true with what it wrote to standard output and standard error.
bool RunHostShell(const std::string& command, std::string* output, std::string* error);

// Writes which wait ran out (the running test, the function, file and line
// that waited) and the description to standard error.
void ReportFailedWait(const char* function, const char* file, int line, DWORD timeoutMs);

}  // namespace driver
