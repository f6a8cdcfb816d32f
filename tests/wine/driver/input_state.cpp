/*
 * Builds a text snapshot of where the system is sending input, for the moment a wait runs out.
 * WatchProcess and NoteInputSent leave their values in file-level variables. DescribeInputState
 * reads those later, adds what Win32 reports about windows and threads, asks X through XInputFocus
 * and RunHostShell, maps the answer back to a window with WindowOfXWindow, and appends the message
 * recording. ReportFailedWait prints the result under the running test's name.
 */
#include "driver/input_state.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <set>
#include <sstream>
#include <vector>

#include "driver/program_messages.h"
#include "driver/viewer_process.h"

namespace driver {

namespace {

// While this is 0 the description leaves out the lines about the program's threads and windows.
DWORD watchedProcess = 0;
std::string lastInput = "none";
// Stays 0 until an input is noted; the report then leaves out the "ms ago" part.
DWORD lastInputTick = 0;

std::string Hex(uintptr_t value) {
  char text[32];
  // The # flag writes the 0x prefix for nonzero values only, so 32 gives "0x20" and 0 gives a
  // plain "0". The cast makes the argument match %llx in 32-bit and 64-bit builds alike.
  std::snprintf(text, sizeof text, "%#llx", (unsigned long long)value);
  return text;
}

// "0x10078 m3 (process 0x20, thread 0x24)", or "NULL".
std::string Describe(HWND window) {
  if (window == NULL) return "NULL";
  // A handle can outlast its window, so this is checked before the queries below, which need a
  // live one.
  if (!IsWindow(window)) return Hex((uintptr_t)window) + " (destroyed)";
  DWORD process = 0;
  const DWORD thread = GetWindowThreadProcessId(window, &process);
  std::string text = Hex((uintptr_t)window) + " " + ClassNameOf(window) + " (process " +
                     Hex(process) + ", thread " + Hex(thread);
  if (!IsWindowVisible(window)) text += ", hidden";
  if (!IsWindowEnabled(window)) text += ", disabled";
  return text + ")";
}

// Joins the names of the set flags in table order: GUI_INMENUMODE and GUI_POPUPMENUMODE together
// give "INMENUMODE|POPUPMENUMODE". A flag that is not in the table adds nothing, so "0" means that
// none of the listed ones is set.
std::string ModeFlags(DWORD flags) {
  std::string text;
  const struct {
    DWORD flag;
    const char* name;
  } names[] = {{GUI_CARETBLINKING, "CARETBLINKING"}, {GUI_INMOVESIZE, "INMOVESIZE"},
               {GUI_INMENUMODE, "INMENUMODE"},       {GUI_SYSTEMMENUMODE, "SYSTEMMENUMODE"},
               {GUI_POPUPMENUMODE, "POPUPMENUMODE"}};
  for (const auto& name : names) {
    if (flags & name.flag) text += (text.empty() ? "" : "|") + std::string(name.name);
  }
  return text.empty() ? "0" : text;
}

std::string ThreadState(DWORD thread) {
  GUITHREADINFO info = {};
  // GetGUIThreadInfo refuses a structure whose size field is not filled in.
  info.cbSize = sizeof info;
  if (!GetGUIThreadInfo(thread, &info)) return "no GUI thread info";
  return "active " + Describe(info.hwndActive) + ", focus " + Describe(info.hwndFocus) +
         ", capture " + Describe(info.hwndCapture) + ", menu owner " +
         Describe(info.hwndMenuOwner) + ", flags " + ModeFlags(info.flags);
}

// The prefix's own temporary folder, as a Windows and as a Unix path (from
// Wine's kernel32), or false. Process identifiers count in each prefix on
// its own, so /tmp names made of them collide between suites run side by
// side; this folder belongs to one prefix.
bool AnswerFolder(std::string* windowsFolder, std::string* unixFolder) {
  // Worked out once and kept. `windows` is assigned only after every step that can fail, so a
  // failed call leaves it empty and the next call tries again.
  static std::string windows, unix;
  if (windows.empty()) {
    wchar_t temp[MAX_PATH] = {};
    const DWORD length = GetTempPathW(MAX_PATH, temp);
    // When the buffer is too small, GetTempPathW returns the length it needs, so a value of
    // MAX_PATH or more is a failure too.
    if (length == 0 || length >= MAX_PATH) return false;
    using UnixFileName = char*(CDECL*)(const wchar_t*);
    // Looked up at run time because only Wine's kernel32 exports this function; elsewhere the
    // lookup gives null and the caller gets false.
    const auto unixFileName = reinterpret_cast<UnixFileName>(reinterpret_cast<void*>(
        GetProcAddress(GetModuleHandleA("kernel32.dll"), "wine_get_unix_file_name")));
    if (unixFileName == nullptr) return false;
    char* name = unixFileName(temp);
    if (name == nullptr) return false;
    unix = name;
    // Wine allocates the returned name on the process heap and leaves it to the caller to free,
    // which is done once the name has been copied.
    HeapFree(GetProcessHeap(), 0, name);
    char ansi[MAX_PATH] = {};
    WideCharToMultiByte(CP_ACP, 0, temp, -1, ansi, MAX_PATH, NULL, NULL);
    windows = ansi;
    // The Unix folder loses its final slash while the Windows folder keeps its backslash.
    // RunHostShell depends on this: it puts "/" before the name in one path and nothing in the
    // other.
    if (!unix.empty() && unix.back() == '/') unix.pop_back();
  }
  *windowsFolder = windows;
  *unixFolder = unix;
  return true;
}

}  // namespace

// Wine starts a Unix program for the Windows path of it, but neither hands
// it the pipes of STARTF_USESTDHANDLES nor a process handle to wait on: the
// command writes into a file of the prefix's temporary folder instead and
// renames it when done.
bool RunHostShell(const std::string& command, std::string* output, std::string* error) {
  std::string windowsFolder, unixFolder;
  if (!AnswerFolder(&windowsFolder, &unixFolder)) {
    *error = "the temporary folder has no Unix path";
    return false;
  }
  static int serial = 0;
  // The process identifier and the counter give each call its own file: the third call in process
  // 32 uses "wine-driver-32-3".
  const std::string name = "wine-driver-" + std::to_string(GetCurrentProcessId()) + "-" +
                           std::to_string(++serial);
  const std::string unixPath = unixFolder + "/" + name;
  const std::string windowsPath = windowsFolder + name;
  auto quoted = [](const std::string& path) { return "'" + path + "'"; };
  // The parentheses make the redirection cover the whole command, even one of several parts. The
  // output collects under a ".part" name, and mv then renames it within the folder, so the final
  // name appears only when the output is complete. The semicolon lets mv run after a failing
  // command too: its messages come back as output and its exit status is not reported.
  std::string commandLine = "\"Z:\\bin\\sh\" -c \"(" + command + ") >" +
                            quoted(unixPath + ".part") + " 2>&1; mv " +
                            quoted(unixPath + ".part") + " " + quoted(unixPath) + "\"";
  // CreateProcessA takes the command line through a non-const pointer, so it gets a writable copy
  // with its own terminator.
  std::vector<char> writable(commandLine.begin(), commandLine.end());
  writable.push_back('\0');
  STARTUPINFOA startup = {};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process = {};
  if (!CreateProcessA("Z:\\bin\\sh", writable.data(), NULL, NULL, FALSE, 0, NULL, NULL,
                      &startup, &process)) {
    *error = "/bin/sh could not be started (error " + std::to_string(GetLastError()) + ")";
    return false;
  }
  if (process.hThread != NULL) CloseHandle(process.hThread);
  if (process.hProcess != NULL) CloseHandle(process.hProcess);
  HANDLE file = INVALID_HANDLE_VALUE;
  const DWORD start = GetTickCount();
  // The file's appearance under its final name is the signal that the command has ended; until
  // then opening it fails and the loop polls.
  while ((file = CreateFileA(windowsPath.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE,
                             NULL, OPEN_EXISTING, 0, NULL)) == INVALID_HANDLE_VALUE) {
    // Unsigned subtraction stays right when the tick count wraps: from 0xFFFFFF00 to 0x100 it
    // gives 0x200, or 512 ms.
    if (GetTickCount() - start > 5000) {
      *error = "no answer from: " + command;
      return false;
    }
    Sleep(kPollIntervalMs);
  }
  // The answer is appended in pieces to what *output already holds; the string is not cleared
  // first.
  char chunk[256];
  DWORD got = 0;
  while (ReadFile(file, chunk, sizeof chunk, &got, NULL) && got > 0) output->append(chunk, got);
  CloseHandle(file);
  DeleteFileA(windowsPath.c_str());
  return true;
}

namespace {

struct XWindowSearch {
  unsigned long xWindow;
  HWND found;
};

BOOL CALLBACK FindXWindow(HWND window, LPARAM parameter) {
  auto* search = reinterpret_cast<XWindowSearch*>(parameter);
  // winex11 keeps the X window of each top-level window in these.
  for (const char* property : {"__wine_x11_whole_window", "__wine_x11_client_window"}) {
    // A missing property reads as NULL and so compares equal to 0, which is why WindowOfXWindow
    // does not start a search for 0.
    if ((unsigned long)(uintptr_t)GetPropA(window, property) == search->xWindow) {
      search->found = window;
      // FALSE ends the enumeration at the first match.
      return FALSE;
    }
  }
  return TRUE;
}

// A set, because one thread may own several top-level windows and should be described once.
BOOL CALLBACK CollectThreadOfProcess(HWND window, LPARAM parameter) {
  auto* threads = reinterpret_cast<std::set<DWORD>*>(parameter);
  DWORD process = 0;
  const DWORD thread = GetWindowThreadProcessId(window, &process);
  if (process == watchedProcess) threads->insert(thread);
  return TRUE;
}

}  // namespace

void WatchProcess(DWORD processId) { watchedProcess = processId; }

void NoteInputSent(const std::string& what) {
  lastInput = what;
  lastInputTick = GetTickCount();
  NoteInputInRecording(what);
}

unsigned long XInputFocus(std::string* error) {
  std::string output, reason;
  if (!RunHostShell("xdotool getwindowfocus", &output, &reason)) {
    if (error != nullptr) *error = reason;
    return 0;
  }
  char* end = nullptr;
  const unsigned long window = std::strtoul(output.c_str(), &end, 10);
  // No digits were read, so the output is something other than a window number, such as an error
  // message. It is passed on as the reason.
  if (end == output.c_str()) {
    if (error != nullptr) *error = "xdotool said: " + output;
    return 0;
  }
  return window;
}

HWND WindowOfXWindow(unsigned long xWindow) {
  XWindowSearch search{xWindow, NULL};
  if (xWindow != 0) EnumWindows(FindXWindow, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

std::string DescribeInputState() {
  std::ostringstream text;
  HWND foreground = GetForegroundWindow();
  text << "  foreground window: " << Describe(foreground) << "\n";
  if (foreground != NULL) {
    text << "  foreground thread: " << ThreadState(GetWindowThreadProcessId(foreground, NULL))
         << "\n";
  }
  if (watchedProcess != 0) {
    std::set<DWORD> threads;
    // EnumWindows visits top-level windows, so a thread of the program that owns none gets no line
    // here.
    EnumWindows(CollectThreadOfProcess, reinterpret_cast<LPARAM>(&threads));
    if (threads.empty()) text << "  program " << Hex(watchedProcess) << ": no windows\n";
    for (DWORD thread : threads) {
      text << "  program thread " << Hex(thread) << ": " << ThreadState(thread) << "\n";
    }
    for (HWND window : WindowsOfProcess(watchedProcess)) {
      text << "  program window: " << Describe(window) << "\n";
    }
  }
  text << "  modifiers down (async):";
  for (const auto& key : {std::make_pair(VK_MENU, "Alt"), std::make_pair(VK_SHIFT, "Shift"),
                          std::make_pair(VK_CONTROL, "Ctrl"), std::make_pair(VK_LBUTTON, "left button"),
                          std::make_pair(VK_RBUTTON, "right button")}) {
    // The high bit says that the key is down now; the low bit, which tells of earlier presses, is
    // masked out.
    if (GetAsyncKeyState(key.first) & 0x8000) text << " " << key.second;
  }
  text << "\n";
  std::string error;
  const unsigned long xFocus = XInputFocus(&error);
  // A 0 can also be a number that xdotool printed, so failure is recognised by the reason text and
  // not by the value.
  if (!error.empty()) {
    text << "  X input focus: unknown (" << error << ")\n";
  } else {
    const HWND owner = WindowOfXWindow(xFocus);
    text << "  X input focus: X window " << Hex(xFocus) << " = "
         << (owner != NULL ? Describe(owner) : std::string("no Wine window (root, none or other)"))
         << "\n";
  }
  text << "  last input sent: " << lastInput;
  if (lastInputTick != 0) text << ", " << GetTickCount() - lastInputTick << " ms ago";
  text << "\n";
  POINT cursor = {};
  if (GetCursorPos(&cursor)) text << "  cursor at (" << cursor.x << ", " << cursor.y << ")\n";
  text << DescribeRecording();
  return text.str();
}

// Building the description runs a shell command, so the report itself may take about five seconds
// to appear when the host does not answer.
void ReportFailedWait(const char* function, const char* file, int line, DWORD timeoutMs) {
  const char* base = file;
  // Keeps what follows the last separator of either kind: "tests/driver\a.cpp" becomes "a.cpp",
  // and a name without separators stays whole.
  for (const char* c = file; *c != '\0'; ++c) {
    if (*c == '/' || *c == '\\') base = c + 1;
  }
  // GoogleTest returns null here when no test is running, for example during a suite's set-up.
  const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
  const std::string testName =
      test != nullptr ? std::string(test->test_suite_name()) + "." + test->name() : "outside a test";
  std::fprintf(stderr, "[ wait ran out ] %s: %s (%s:%d) after %lu ms; input state:\n%s",
               testName.c_str(), function, base, line, (unsigned long)timeoutMs,
               DescribeInputState().c_str());
  std::fflush(stderr);
}

}  // namespace driver
