// A record of the messages that one thread of the program takes from its
// queue and of the scroll messages its windows are sent, kept by window
// hooks that run inside the program (WH_GETMESSAGE, WH_CALLWNDPROC) and
// read by the driver from shared memory. It shows what a loop of the
// program itself saw, such as the scroll bar's tracking loop during a drag
// of the thumb, where nothing outside can look.
#pragma once

#include <windows.h>

#ifdef MESSAGE_LOG_BUILDING
#define MESSAGE_LOG_API extern "C" __declspec(dllexport)
#else
#define MESSAGE_LOG_API extern "C" __declspec(dllimport)
#endif

enum : int { kMessageLogCapacity = 256 };

struct LoggedMessage {
  DWORD tick;      // GetTickCount() when the hook saw it
  UINT message;
  DWORD wParam;    // low 32 bits: for WM_VSCROLL the code and the position
  LONG x, y;       // the cursor position of a mouse message, in screen pixels
  BOOL sent;       // sent to the window procedure (WH_CALLWNDPROC), not taken from the queue
};

// Clears the record and starts recording the thread's mouse messages (as
// GetMessage or PeekMessage with PM_REMOVE hands them over) and the
// WM_VSCROLL messages sent to its windows. False when the hooks could
// not be set.
MESSAGE_LOG_API BOOL MessageLogStart(DWORD threadId);

// Stops recording; the record stays readable until the next start.
MESSAGE_LOG_API void MessageLogStop(void);

// Copies the record, oldest first, up to `capacity` entries (the last
// ones when more were recorded); returns how many were copied.
MESSAGE_LOG_API int MessageLogRead(LoggedMessage* entries, int capacity);
