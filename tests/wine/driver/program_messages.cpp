/*
 * Records what one thread of the program takes from its queue and sets it on a timeline with the
 * driver's own inputs. StartRecordingMessages sets the hooks through functions loaded from a
 * library, NoteInputInRecording adds inputs while they run, and the queries read the log afresh
 * through Taken. The state is file-level, so there is one recording at a time, until
 * EndRecordingMessages clears it.
 */
#include "driver/program_messages.h"

#include <algorithm>
#include <string>
#include <cstdio>
#include <vector>

#include "message_log/message_log.h"

namespace driver {

namespace {

struct SentInput {
  DWORD tick;
  std::string what;
};

// The library of the hooks, loaded from beside the driver's executable.
struct MessageLogLibrary {
  decltype(&MessageLogStart) start = nullptr;
  decltype(&MessageLogStop) stop = nullptr;
  decltype(&MessageLogRead) read = nullptr;
};

const MessageLogLibrary& Library() {
  // Loaded at the first use and kept for the life of the process. A failed load is kept as well:
  // the pointers stay null and no later call tries again.
  static const MessageLogLibrary library = [] {
    MessageLogLibrary loaded;
    char path[MAX_PATH] = {};
    const DWORD length = GetModuleFileNameA(NULL, path, MAX_PATH);
    // A path that does not fit is cut and reported with the buffer's size, so that length counts
    // as failure.
    if (length == 0 || length >= MAX_PATH) return loaded;
    std::string dll(path, length);
    // "D:\suite\driver.exe" gives "D:\suite\message_log.dll". Without a separator, npos + 1 is 0
    // and the bare file name remains.
    dll = dll.substr(0, dll.find_last_of("\\/") + 1) + "message_log.dll";
    const HMODULE module = LoadLibraryA(dll.c_str());
    if (module == NULL) return loaded;
    loaded.start = reinterpret_cast<decltype(&MessageLogStart)>(
        reinterpret_cast<void*>(GetProcAddress(module, "MessageLogStart")));
    loaded.stop = reinterpret_cast<decltype(&MessageLogStop)>(
        reinterpret_cast<void*>(GetProcAddress(module, "MessageLogStop")));
    loaded.read = reinterpret_cast<decltype(&MessageLogRead)>(
        reinterpret_cast<void*>(GetProcAddress(module, "MessageLogRead")));
    // All three or none: a partly loaded library could set hooks that nothing can remove or read.
    if (loaded.start == nullptr || loaded.stop == nullptr || loaded.read == nullptr) {
      loaded = MessageLogLibrary();
    }
    return loaded;
  }();
  return library;
}

bool recording = false;
// Differs from `recording` when the hooks could not be set: a recording was asked for, so
// DescribeRecording still prints the inputs' heading and says why messages are missing.
bool started = false;
DWORD recordedThread = 0;
DWORD startTick = 0;
std::vector<SentInput> inputsSent;

std::string MessageName(UINT message) {
  switch (message) {
    case WM_MOUSEMOVE: return "WM_MOUSEMOVE";
    case WM_LBUTTONDOWN: return "WM_LBUTTONDOWN";
    case WM_LBUTTONUP: return "WM_LBUTTONUP";
    case WM_LBUTTONDBLCLK: return "WM_LBUTTONDBLCLK";
    case WM_RBUTTONDOWN: return "WM_RBUTTONDOWN";
    case WM_RBUTTONUP: return "WM_RBUTTONUP";
    case WM_NCMOUSEMOVE: return "WM_NCMOUSEMOVE";
    case WM_NCLBUTTONDOWN: return "WM_NCLBUTTONDOWN";
    case WM_NCLBUTTONUP: return "WM_NCLBUTTONUP";
    case WM_NCLBUTTONDBLCLK: return "WM_NCLBUTTONDBLCLK";
    case WM_MOUSELEAVE: return "WM_MOUSELEAVE";
    case WM_NCMOUSELEAVE: return "WM_NCMOUSELEAVE";
    default: {
      char text[16];
      std::snprintf(text, sizeof text, "message %#x", message);
      return text;
    }
  }
}

std::string ScrollCodeName(WORD code) {
  // The index is the SB_ code itself, from SB_LINEUP at 0 to SB_ENDSCROLL at 8, so the order must
  // not change.
  const char* names[] = {"SB_LINEUP",        "SB_LINEDOWN",   "SB_PAGEUP",
                         "SB_PAGEDOWN",      "SB_THUMBPOSITION", "SB_THUMBTRACK",
                         "SB_TOP",           "SB_BOTTOM",     "SB_ENDSCROLL"};
  if (code < sizeof names / sizeof names[0]) return names[code];
  return "scroll code " + std::to_string(code);
}

std::string Describe(const LoggedMessage& entry) {
  const std::string at =
      " (" + std::to_string(entry.x) + ", " + std::to_string(entry.y) + ")";
  if (entry.message == WM_VSCROLL) {
    const WORD code = LOWORD(entry.wParam);
    std::string text = "window sent WM_VSCROLL " + ScrollCodeName(code);
    if (code == SB_THUMBTRACK || code == SB_THUMBPOSITION) {
      // Only the two thumb codes carry a position, in the high word. The cast keeps its sign, so
      // 0xFFFF reads as -1.
      text += " " + std::to_string((short)HIWORD(entry.wParam));
    }
    return text + ", cursor at" + at;
  }
  return "thread took " + MessageName(entry.message) + " at" + at;
}

std::vector<LoggedMessage> Taken() {
  // Sized for a full log and then cut to the number of entries read; without the library that is 0
  // and the result is empty.
  std::vector<LoggedMessage> entries(kMessageLogCapacity);
  const int read = Library().read != nullptr ? Library().read(entries.data(), kMessageLogCapacity) : 0;
  entries.resize((size_t)read);
  return entries;
}

}  // namespace

bool StartRecordingMessages(HWND window) {
  inputsSent.clear();
  startTick = GetTickCount();
  started = true;
  recordedThread = GetWindowThreadProcessId(window, NULL);
  recording = Library().start != nullptr && Library().start(recordedThread) != FALSE;
  return recording;
}

bool RecordMessagesOf(HWND window) {
  // A recording whose hooks failed does not count as running, so the next call tries to set them
  // again.
  if (recording && recordedThread == GetWindowThreadProcessId(window, NULL)) return true;
  return StartRecordingMessages(window);
}

void EndRecordingMessages() {
  // Runs after a failed start too, since it goes by `started`.
  if (started && Library().stop != nullptr) Library().stop();
  recording = false;
  started = false;
  recordedThread = 0;
  inputsSent.clear();
}

void NoteInputInRecording(const std::string& what) {
  if (recording) inputsSent.push_back(SentInput{GetTickCount(), what});
}

bool LastMouseMessageTaken(UINT* message, POINT* point) {
  const std::vector<LoggedMessage> entries = Taken();
  // Searches from the newest entry back, skipping messages sent to a window, which the thread did
  // not take from its queue. When nothing is found, the outputs are left untouched.
  for (auto entry = entries.rbegin(); entry != entries.rend(); ++entry) {
    if (entry->sent) continue;
    *message = entry->message;
    *point = POINT{entry->x, entry->y};
    return true;
  }
  return false;
}

bool TookMouseMessageSince(DWORD since, UINT message, const POINT* point) {
  for (const LoggedMessage& entry : Taken()) {
    // The signed difference keeps the order when the tick count wraps: with `since` at 0xFFFFFFF0,
    // a tick of 0x10 is 32 ms later and counts.
    if (entry.sent || (LONG)(entry.tick - since) < 0 || entry.message != message) continue;
    if (point == nullptr || (entry.x == point->x && entry.y == point->y)) return true;
  }
  return false;
}

std::string DescribeRecording() {
  if (!started) return "";
  struct Line {
    DWORD tick;
    std::string text;
  };
  std::vector<Line> lines;
  // Inputs go in first, so at an equal tick an input stands before the messages it may have
  // caused.
  for (const SentInput& input : inputsSent) lines.push_back({input.tick, "driver sent " + input.what});
  for (const LoggedMessage& entry : Taken()) lines.push_back({entry.tick, Describe(entry)});
  // Both clocks are the system's tick count; a sort that keeps equal ticks
  // in their order keeps each side's own order.
  std::stable_sort(lines.begin(), lines.end(),
                   [](const Line& a, const Line& b) { return (LONG)(a.tick - b.tick) < 0; });
  std::string text = std::string("  program's messages since the recording began") +
                     (recording ? "" : " (the hooks could not be set)") + ":\n";
  for (const Line& line : lines) {
    text += "    +" + std::to_string((LONG)(line.tick - startTick)) + " ms: " + line.text + "\n";
  }
  return text;
}

}  // namespace driver
