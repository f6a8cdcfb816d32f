#include "driver/real_input.h"

#include <cstdio>
#include <vector>

#include "driver/input_state.h"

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


void ParkCursor() {
  const POINT corner = {GetSystemMetrics(SM_CXSCREEN) - 1, GetSystemMetrics(SM_CYSCREEN) - 1};
  SetCursorPos(corner.x, corner.y);
  Send({MoveTo(corner)}, "cursor parked at " + PointName(corner));
}

namespace {

// A button pressed or released at a point: the event carries the point
// itself, so that it lands there whatever mouse movement the system has
// seen in between. (Under Wine, the pointer motion that X reports to the
// program's own windows for the moves of the cursor comes back as input of
// its own, late when the machine is busy: a button event without a
// position would take the cursor wherever that left it.)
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

}  // namespace

void ClickAt(POINT screenPoint, bool rightButton) {
  SetCursorPos(screenPoint.x, screenPoint.y);
  Send({MoveTo(screenPoint),
        ButtonAt(screenPoint, rightButton ? MOUSEEVENTF_RIGHTDOWN : MOUSEEVENTF_LEFTDOWN),
        ButtonAt(screenPoint, rightButton ? MOUSEEVENTF_RIGHTUP : MOUSEEVENTF_LEFTUP)},
       std::string(rightButton ? "right" : "left") + " click at " + PointName(screenPoint));
}

bool DragFromTo(HWND window, POINT from, POINT to) {
  SetCursorPos(from.x, from.y);
  Send({MoveTo(from), ButtonAt(from, MOUSEEVENTF_LEFTDOWN)}, "drag pressed at " + PointName(from));
  // The press has been handled once the window's thread holds the capture
  // (the scroll bar's tracking, a drag of the window's own).
  if (!WaitUntil([&] { return CaptureInThreadOf(window) != NULL; })) return false;
  for (int step = 1; step <= 8; ++step) {
    const POINT point = {from.x + (to.x - from.x) * step / 8, from.y + (to.y - from.y) * step / 8};
    Send({MoveTo(point)}, "drag moved to " + PointName(point));
    if (!WaitUntil([&] { return CursorAt(point); })) return false;
  }
  // A late pointer position from X (see ButtonAt) is one of the drag's
  // earlier points, and the scroll bar lets the thumb go where the last
  // position it handled left it. A message sent to the window comes back
  // only once its thread has looked at its queue, which takes in whatever
  // X has reported to it by then; until the cursor is still at the end
  // after such a round trip, it is moved there again.
  bool settled = false;
  for (int round = 0; round < 20 && !settled; ++round) {
    DWORD_PTR ignored = 0;
    if (!SendMessageTimeoutW(window, WM_NULL, 0, 0, SMTO_NORMAL, kWindowTimeoutMs, &ignored)) {
      return false;
    }
    settled = CursorAt(to);
    if (settled) break;
    Send({MoveTo(to)}, "drag moved again to " + PointName(to));
    if (!WaitUntil([&] { return CursorAt(to); })) return false;
  }
  if (!settled) return false;
  Send({ButtonAt(to, MOUSEEVENTF_LEFTUP)}, "drag released at " + PointName(to));
  // The release has been handled once the capture is let go.
  return WaitUntil([&] { return CaptureInThreadOf(window) == NULL; });
}

POINT CentreOf(HWND window) {
  RECT bounds = {};
  GetWindowRect(window, &bounds);
  return POINT{(bounds.left + bounds.right) / 2, (bounds.top + bounds.bottom) / 2};
}

}  // namespace driver
