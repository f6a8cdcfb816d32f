// Input as a user gives it: keys and mouse buttons injected with SendInput,
// which reach the window that has the foreground and the keyboard focus,
// through the program's own message loop.
//
// Under Wine without a window manager SetForegroundWindow from another
// process does work; BringToForeground says whether it did, so that a test
// can fall back to sending the message itself.
#pragma once

#include <windows.h>

#include <string>

namespace driver {

// Makes `window` the foreground window and waits until the system says it
// is (a generous bound); true once it is.
bool BringToForeground(HWND window);

// A key pressed and released; with `modifier` (VK_MENU, VK_SHIFT, ...)
// held down around it when not 0 (which Wine can release early: see
// EnterMenuBar).
void TapKey(WORD virtualKey, WORD modifier = 0);

// Starts the keyboard loop of the menu bar of `window` as a user does:
// Alt pressed and released on its own. Returns once the window's thread
// runs its menu loop for the window (GUI_INMENUMODE, GetGUIThreadInfo), so
// that the item's letter, pressed next without a modifier, goes to the
// loop; false when it did not start within the bound.
//
// Holding Alt around the letter instead leaves a window in which a key
// state held only by SendInput can be undone: when a thread of Wine's X11
// driver handles the KeymapNotify that follows an X FocusIn or
// EnterNotify, it releases every modifier that X itself does not see held
// (and X never sees SendInput's), and the letter then arrives without Alt.
bool EnterMenuBar(HWND window);

// The thread of `window` runs a menu loop for it.
bool InMenuLoop(HWND window);

// Types text made of letters, digits and blanks, key by key.
void TypeKeys(const std::string& text);

// Moves the pointer to the screen point through X (xdotool) and, once
// the cursor is there, presses and releases the left or the right mouse
// button there with SendInput (each button event carries the point).
void ClickAt(POINT screenPoint, bool rightButton = false);

// Drags with the left button from `from` over `window` to `to` in eight
// steps, all through X (xdotool: the pointer's motion, the press and the
// release), so that the window's own thread reads them in X's order and
// the driver warps no pointer. Each step waits for what the next one
// needs: the press for the window's thread to take the mouse capture,
// each move for the thread to have taken a WM_MOUSEMOVE at its point as
// its last mouse message (a recording of its messages, program_messages.h,
// which every wait that runs out from here to the end of the test prints),
// and the release for the capture to be let go (the program has handled
// it). False when a wait ran out.
bool DragFromTo(HWND window, POINT from, POINT to);

// Moves the cursor to the screen's bottom-right corner, away from every
// window, and returns once no part of the vertical scroll bar of `window`
// is drawn hovered or can be again: the pointer goes over the bar through
// X until the window's thread has taken that movement (every mouse
// message queued for it before has then been taken), leaves the window
// through X until the thread has taken WM_NCMOUSELEAVE, and then goes to
// the corner as a mouse movement. False when a wait ran out (the cursor
// is parked all the same).
bool ParkCursor(HWND window);

// The centre of a window on the screen.
POINT CentreOf(HWND window);

}  // namespace driver
