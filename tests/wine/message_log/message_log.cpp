// The hooks and the shared record of message_log.h. The library is loaded
// by the driver, which sets the hooks, and by Wine into the program's
// process, where the hooks run; both open the same named mapping.
#define MESSAGE_LOG_BUILDING
#include "message_log/message_log.h"

namespace {

// One record per Wine prefix: every run of the suites has its own.
const char kMappingName[] = "dumpview-test-message-log";

struct SharedRecord {
  volatile LONG count;  // entries written since the start; the ring holds the last ones
  LoggedMessage ring[kMessageLogCapacity];
};

HINSTANCE module = NULL;
HANDLE mapping = NULL;
SharedRecord* record = NULL;
HHOOK getMessageHook = NULL;
HHOOK callWindowHook = NULL;

SharedRecord* Record() {
  if (record != NULL) return record;
  mapping = CreateFileMappingA(INVALID_HANDLE_VALUE, NULL, PAGE_READWRITE, 0,
                               sizeof(SharedRecord), kMappingName);
  if (mapping == NULL) return NULL;
  record = static_cast<SharedRecord*>(
      MapViewOfFile(mapping, FILE_MAP_ALL_ACCESS, 0, 0, sizeof(SharedRecord)));
  return record;
}

void Add(UINT message, DWORD wParam, POINT point, BOOL sent) {
  SharedRecord* shared = Record();
  if (shared == NULL) return;
  const LONG index = InterlockedIncrement(&shared->count) - 1;
  LoggedMessage& entry = shared->ring[index % kMessageLogCapacity];
  entry.tick = GetTickCount();
  entry.message = message;
  entry.wParam = wParam;
  entry.x = point.x;
  entry.y = point.y;
  entry.sent = sent;
}

// The mouse's messages, and the ones that tell a window the mouse left it
// (which end a part's hovered drawing).
bool IsMouseMessage(UINT message) {
  return (message >= WM_MOUSEFIRST && message <= WM_MOUSELAST) ||
         (message >= WM_NCMOUSEMOVE && message <= WM_NCMBUTTONDBLCLK) ||
         message == WM_NCMOUSELEAVE || message == WM_MOUSELEAVE;
}

LRESULT CALLBACK OnGetMessage(int code, WPARAM removed, LPARAM lParam) {
  const MSG* taken = reinterpret_cast<const MSG*>(lParam);
  if (code == HC_ACTION && removed == PM_REMOVE && IsMouseMessage(taken->message)) {
    Add(taken->message, (DWORD)taken->wParam, taken->pt, FALSE);
  }
  return CallNextHookEx(NULL, code, removed, lParam);
}

LRESULT CALLBACK OnCallWindow(int code, WPARAM wParam, LPARAM lParam) {
  const CWPSTRUCT* call = reinterpret_cast<const CWPSTRUCT*>(lParam);
  if (code == HC_ACTION && call->message == WM_VSCROLL) {
    POINT cursor = {};
    GetCursorPos(&cursor);
    Add(call->message, (DWORD)call->wParam, cursor, TRUE);
  }
  return CallNextHookEx(NULL, code, wParam, lParam);
}

}  // namespace

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) module = instance;
  return TRUE;
}

BOOL MessageLogStart(DWORD threadId) {
  MessageLogStop();
  SharedRecord* shared = Record();
  if (shared == NULL) return FALSE;
  InterlockedExchange(&shared->count, 0);
  getMessageHook = SetWindowsHookExA(WH_GETMESSAGE, OnGetMessage, module, threadId);
  callWindowHook = SetWindowsHookExA(WH_CALLWNDPROC, OnCallWindow, module, threadId);
  return getMessageHook != NULL && callWindowHook != NULL;
}

void MessageLogStop(void) {
  if (getMessageHook != NULL) UnhookWindowsHookEx(getMessageHook);
  if (callWindowHook != NULL) UnhookWindowsHookEx(callWindowHook);
  getMessageHook = callWindowHook = NULL;
}

int MessageLogRead(LoggedMessage* entries, int capacity) {
  SharedRecord* shared = Record();
  if (shared == NULL || capacity <= 0) return 0;
  const LONG count = shared->count;
  const LONG kept = count < (LONG)kMessageLogCapacity ? count : (LONG)kMessageLogCapacity;
  const LONG copied = kept < capacity ? kept : capacity;
  for (LONG i = 0; i < copied; ++i) {
    entries[i] = shared->ring[(count - copied + i) % kMessageLogCapacity];
  }
  return (int)copied;
}
