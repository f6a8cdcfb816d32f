#include "driver/real_input.h"

#include <cstdio>
#include <vector>

#include "driver/input_state.h"
#include "driver/program_messages.h"
#include "driver/scroll_bar.h"
#include "driver/viewer_process.h"

namespace driver {

namespace {

INPUT KeyInput(WORD virtualKey, bool up) {
  INPUT input = {};
  input.type = INPUT_KEYBOARD;
  input.ki.wVk = virtualKey;
  input.ki.wScan = (WORD)MapVirtualKeyA(virtualKey, 0 /*MAPVK_VK_TO_VSC*/);
  input.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
  return input;
}

std::string KeyName(WORD virtualKey) {
  char text[16];
  if ((virtualKey >= '0' && virtualKey <= '9') || (virtualKey >= 'A' && virtualKey <= 'Z')) {
    std::snprintf(text, sizeof text, "%c", (char)virtualKey);
  } else {
    std::snprintf(text, sizeof text, "VK %#x", virtualKey);
  }
  return text;
}

void Send(std::vector<INPUT> inputs, const std::string& what) {
  const UINT sent = SendInput((UINT)inputs.size(), inputs.data(), sizeof(INPUT));
  NoteInputSent(what + " (" + std::to_string(sent) + " of " + std::to_string(inputs.size()) +
                " events taken)");
}

std::string PointName(POINT point) {
  return "(" + std::to_string(point.x) + ", " + std::to_string(point.y) + ")";
}

INPUT MoveTo(POINT screenPoint) {
  const int width = GetSystemMetrics(SM_CXSCREEN);
  const int height = GetSystemMetrics(SM_CYSCREEN);
  INPUT move = {};
  move.type = INPUT_MOUSE;
  // The system maps a normalised coordinate n to the pixel n * size / 65536
  // (rounded down): round up here, so that the cursor lands on the pixel.
  move.mi.dx = (LONG)((screenPoint.x * 65536LL + width - 1) / width);
  move.mi.dy = (LONG)((screenPoint.y * 65536LL + height - 1) / height);
  move.mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
  return move;
}

}  // namespace

bool BringToForeground(HWND window) {
  return WaitUntil(
      [&] {
        if (GetForegroundWindow() == window) return true;
        SetForegroundWindow(window);
        return false;
      },
      kWindowTimeoutMs);
}

void TapKey(WORD virtualKey, WORD modifier) {
  std::vector<INPUT> inputs;
  if (modifier != 0) inputs.push_back(KeyInput(modifier, false));
  inputs.push_back(KeyInput(virtualKey, false));
  inputs.push_back(KeyInput(virtualKey, true));
  if (modifier != 0) inputs.push_back(KeyInput(modifier, true));
  Send(inputs, "key " + (modifier != 0 ? KeyName(modifier) + "+" : std::string()) +
                   KeyName(virtualKey));
}

bool InMenuLoop(HWND window) {
  GUITHREADINFO info = {};
  info.cbSize = sizeof info;
  return GetGUIThreadInfo(GetWindowThreadProcessId(window, NULL), &info) &&
         (info.flags & GUI_INMENUMODE) != 0 && info.hwndMenuOwner == window;
}

bool EnterMenuBar(HWND window) {
  TapKey(VK_MENU);
  return WaitUntil([&] { return InMenuLoop(window); });
}

void TypeKeys(const std::string& text) {
  for (char c : text) {
    const SHORT scan = VkKeyScanA(c);
    const bool shifted = (scan >> 8) & 1;
    TapKey((WORD)(scan & 0xFF), shifted ? VK_SHIFT : 0);
  }
}


namespace {

// A button pressed or released at a point: the event carries the point
// itself, so that it lands there whatever mouse movement the system has
// seen in between.
INPUT ButtonAt(POINT screenPoint, DWORD buttonFlag) {
  INPUT input = MoveTo(screenPoint);
  input.mi.dwFlags |= buttonFlag;
  return input;
}

HWND CaptureInThreadOf(HWND window) {
  GUITHREADINFO info = {};
  info.cbSize = sizeof info;
  if (!GetGUIThreadInfo(GetWindowThreadProcessId(window, NULL), &info)) return NULL;
  return info.hwndCapture;
}

bool CursorAt(POINT point) {
  POINT now = {};
  return GetCursorPos(&now) && now.x == point.x && now.y == point.y;
}

// The pointer moved, and the left button pressed and released, through X
// itself (xdotool, the XTEST extension), as by a mouse. Under Wine, a mouse
// movement from SendInput moves X's pointer too (winex11 warps it from
// the sending process), and X answers every warp with crossing events
// that the X11 driver of each process whose window is under the pointer
// (the program's, explorer's virtual desktop) turns back into a mouse
// movement to the position of that time, late when the machine is busy:
// the system's cursor then jumps back to an earlier point, and a move sent
// while a thread has the previous one in hand is merged into that one and
// never delivered. Through X, the program's own thread reads every motion
// and button event in X's order and the driver warps nothing.
bool ThroughX(const std::string& arguments, const std::string& what) {
  NoteInputSent(what + " through X");
  std::string output, error;
  const bool done = RunHostShell("xdotool " + arguments, &output, &error) && output.empty();
  if (!done) NoteInputSent(what + " through X failed: " + error + output);
  return done;
}

// Moves X's pointer to the screen point and waits until the system's
// cursor is there.
bool MovePointerTo(POINT screenPoint, const std::string& what) {
  return ThroughX("mousemove " + std::to_string(screenPoint.x) + " " +
                      std::to_string(screenPoint.y),
                  what + " " + PointName(screenPoint)) &&
         WaitUntil([&] { return CursorAt(screenPoint); });
}

// The last mouse message that the thread of the recording took was a
// movement to `point`.
bool TookMoveTo(POINT point) {
  UINT message = 0;
  POINT at = {};
  return LastMouseMessageTaken(&message, &at) && message == WM_MOUSEMOVE && at.x == point.x &&
         at.y == point.y;
}

// Moves X's pointer to `point` and waits until the thread of the
// recording has taken a message of the mouse at it.
bool MovePointerUntilTaken(POINT point, UINT message, const std::string& what) {
  const DWORD since = GetTickCount();
  return MovePointerTo(point, what) &&
         WaitUntil([&] { return TookMouseMessageSince(since, message, &point); });
}

}  // namespace

// Wine's X11 driver moves X's pointer for a mouse movement from SendInput
// (and SetCursorPos) by grabbing the pointer on the root window, warping
// it and letting it go (X11DRV_SetCursorPos, dlls/winex11.drv/mouse.c).
// The grab makes X send the virtual desktop's window an EnterNotify at
// the point where the pointer was before the warp, and explorer turns it
// into a mouse movement back to that point when its thread reads it:
// late on a busy machine, after the park. When the viewer's scroll bar is
// there, its thread takes a WM_NCMOUSEMOVE over the bar while the cursor
// is already back in the corner; the bar draws that part hovered and asks
// to be told when the mouse leaves (TrackMouseEvent), which Wine sets up
// only while the cursor is over the window: the part stays hovered.
// So the cursor leaves the window through X (no grab, no echo at an
// earlier point), from a point over the scroll bar where the bar has
// taken a movement, so that the bar's leave is tracked; and the park
// returns once the bar has been told that the mouse left.
//
// The last step stays a SendInput movement from a point outside every
// window, not one through X: with X's pointer moved to the corner by
// xdotool, the 32-bit suite's Cases/FaultsUnreadableFile.
// IsReportedAtEveryLoadAndTheWindowGoesOn/MainHeldOpen, run next, failed
// every time (the file the driver had held open and closed stayed
// unreadable for the program).
bool ParkCursor(HWND window) {
  const RECT bar = VerticalScrollBarRect(window);
  POINT onBar = {(bar.left + bar.right) / 2, (bar.top + bar.bottom) / 2};
  if (CursorAt(onBar)) ++onBar.y;
  // The first move may enter the window from outside; X then sends an
  // EnterNotify and a MotionNotify, two movements to one point. The
  // second stays inside it: one movement, the last one the thread takes.
  const POINT nextOnBar = {onBar.x, onBar.y + 1};
  const POINT corner = {GetSystemMetrics(SM_CXSCREEN) - 1, GetSystemMetrics(SM_CYSCREEN) - 1};
  const POINT outside = {corner.x, corner.y - 1};
  const bool parked =
      RecordMessagesOf(window) &&
      MovePointerUntilTaken(onBar, WM_NCMOUSEMOVE, "cursor brought over the scroll bar at") &&
      MovePointerUntilTaken(nextOnBar, WM_NCMOUSEMOVE, "cursor moved on the scroll bar to") &&
      ([&] {
        const DWORD since = GetTickCount();
        return MovePointerTo(outside, "cursor moved off the window to") &&
               WaitUntil([&] { return TookMouseMessageSince(since, WM_NCMOUSELEAVE); });
      })();
  SetCursorPos(corner.x, corner.y);
  Send({MoveTo(corner)}, "cursor parked at " + PointName(corner));
  return parked;
}

void ClickAt(POINT screenPoint, bool rightButton) {
  // The cursor is already at the point when the buttons' events come, so
  // that SendInput has nothing to move (nor X's pointer to warp).
  MovePointerTo(screenPoint, "cursor moved to");
  Send({ButtonAt(screenPoint, rightButton ? MOUSEEVENTF_RIGHTDOWN : MOUSEEVENTF_LEFTDOWN),
        ButtonAt(screenPoint, rightButton ? MOUSEEVENTF_RIGHTUP : MOUSEEVENTF_LEFTUP)},
       std::string(rightButton ? "right" : "left") + " click at " + PointName(screenPoint));
}

bool DragFromTo(HWND window, POINT from, POINT to) {
  if (!StartRecordingMessages(window)) {
    std::fprintf(stderr, "the program's messages cannot be recorded (no hooks)\n");
    return false;
  }
  if (!MovePointerTo(from, "drag starts at")) return false;
  if (!ThroughX("mousedown 1", "drag pressed at " + PointName(from))) return false;
  // The press has been handled once the window's thread holds the capture
  // (the scroll bar's tracking, a drag of the window's own).
  if (!WaitUntil([&] { return CaptureInThreadOf(window) != NULL; })) return false;
  for (int step = 1; step <= 8; ++step) {
    const POINT point = {from.x + (to.x - from.x) * step / 8, from.y + (to.y - from.y) * step / 8};
    if (!MovePointerTo(point, "drag moved to")) return false;
    // The next step needs the loop that holds the capture to have taken
    // this movement (the scroll bar lets the thumb go where the last one it
    // took left it).
    if (!WaitUntil([&] { return TookMoveTo(point); })) return false;
  }
  if (!ThroughX("mouseup 1", "drag released at " + PointName(to))) return false;
  // The release has been handled once the capture is let go.
  return WaitUntil([&] { return CaptureInThreadOf(window) == NULL; });
}

POINT CentreOf(HWND window) {
  RECT bounds = {};
  GetWindowRect(window, &bounds);
  return POINT{(bounds.left + bounds.right) / 2, (bounds.top + bounds.bottom) / 2};
}

}  // namespace driver
