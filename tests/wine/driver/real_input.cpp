#include "driver/real_input.h"

#include <vector>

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

void Send(std::vector<INPUT> inputs) {
  SendInput((UINT)inputs.size(), inputs.data(), sizeof(INPUT));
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
      5000);
}

void TapKey(WORD virtualKey, WORD modifier) {
  std::vector<INPUT> inputs;
  if (modifier != 0) inputs.push_back(KeyInput(modifier, false));
  inputs.push_back(KeyInput(virtualKey, false));
  inputs.push_back(KeyInput(virtualKey, true));
  if (modifier != 0) inputs.push_back(KeyInput(modifier, true));
  Send(inputs);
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
  Send({MoveTo(corner)});
}

void ClickAt(POINT screenPoint, bool rightButton) {
  const INPUT move = MoveTo(screenPoint);
  INPUT down = {};
  down.type = INPUT_MOUSE;
  down.mi.dwFlags = rightButton ? MOUSEEVENTF_RIGHTDOWN : MOUSEEVENTF_LEFTDOWN;
  INPUT up = down;
  up.mi.dwFlags = rightButton ? MOUSEEVENTF_RIGHTUP : MOUSEEVENTF_LEFTUP;
  SetCursorPos(screenPoint.x, screenPoint.y);
  Send({move, down, up});
}

void DragFromTo(POINT from, POINT to) {
  INPUT down = {};
  down.type = INPUT_MOUSE;
  down.mi.dwFlags = MOUSEEVENTF_LEFTDOWN;
  INPUT up = down;
  up.mi.dwFlags = MOUSEEVENTF_LEFTUP;
  SetCursorPos(from.x, from.y);
  std::vector<INPUT> inputs = {MoveTo(from), down};
  for (int step = 1; step <= 8; ++step) {
    inputs.push_back(MoveTo(POINT{from.x + (to.x - from.x) * step / 8,
                                  from.y + (to.y - from.y) * step / 8}));
  }
  inputs.push_back(up);
  Send(inputs);
}

POINT CentreOf(HWND window) {
  RECT bounds = {};
  GetWindowRect(window, &bounds);
  return POINT{(bounds.left + bounds.right) / 2, (bounds.top + bounds.bottom) / 2};
}

}  // namespace driver
