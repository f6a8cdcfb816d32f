// The engine's one door to the platform.
//
// On Windows this is <windows.h>. Elsewhere it declares just the types,
// constants and functions that the engine calls, with the platform's names
// and values, so that the same engine sources build on the host and link
// against the recording stand-ins of host/.
#pragma once

#ifdef _WIN32

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#else

#include <stdint.h>

typedef int BOOL;
typedef unsigned char BYTE;
typedef unsigned short WORD;
typedef uint32_t DWORD;
typedef unsigned int UINT;
typedef uintptr_t WPARAM;
typedef intptr_t LPARAM;
typedef DWORD COLORREF;
typedef const char* LPCSTR;

typedef struct HDC__* HDC;
typedef struct HWND__* HWND;
typedef struct HFONT__* HFONT;
typedef struct HMENU__* HMENU;
typedef struct HINSTANCE__* HINSTANCE;
typedef struct HICON__* HCURSOR;
typedef uintptr_t UINT_PTR;
typedef void* TIMERPROC;

#define WINAPI
#define TRUE 1
#define FALSE 0

#define LOWORD(l) ((WORD)(((uintptr_t)(l)) & 0xffff))
#define HIWORD(l) ((WORD)((((uintptr_t)(l)) >> 16) & 0xffff))

#define MB_OK 0x00000000u

#define MAKEINTRESOURCEA(i) ((LPCSTR)(uintptr_t)(WORD)(i))
#define IDC_ARROW MAKEINTRESOURCEA(32512)
#define IDC_WAIT MAKEINTRESOURCEA(32514)

#define WM_KEYDOWN 0x0100u
#define WM_VSCROLL 0x0115u
#define WM_TIMER 0x0113u

#define VK_PRIOR 0x21
#define VK_NEXT 0x22
#define VK_END 0x23
#define VK_HOME 0x24
#define VK_UP 0x26
#define VK_DOWN 0x28
#define VK_SHIFT 0x10
#define VK_ESCAPE 0x1B
#define VK_F6 0x75

#define SB_VERT 1
#define SB_LINEUP 0
#define SB_LINEDOWN 1
#define SB_PAGEUP 2
#define SB_PAGEDOWN 3
#define SB_THUMBPOSITION 4
#define SB_THUMBTRACK 5
#define SB_TOP 6
#define SB_BOTTOM 7
#define SB_ENDSCROLL 8

#define MAX_LEADBYTES 12
#define MAX_DEFAULTCHAR 2

typedef struct _cpinfo {
  UINT MaxCharSize;
  BYTE DefaultChar[MAX_DEFAULTCHAR];
  BYTE LeadByte[MAX_LEADBYTES];
} CPINFO, *LPCPINFO;

#ifdef __cplusplus
extern "C" {
#endif

BOOL WINAPI TextOutA(HDC dc, int x, int y, LPCSTR text, int count);
COLORREF WINAPI SetTextColor(HDC dc, COLORREF color);
int WINAPI MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type);
int WINAPI SetScrollPos(HWND window, int bar, int pos, BOOL redraw);
UINT WINAPI GetACP(void);
BOOL WINAPI GetCPInfo(UINT codePage, LPCPINFO info);
BOOL WINAPI MessageBeep(UINT type);
short WINAPI GetKeyState(int key);
DWORD WINAPI GetTickCount(void);
UINT_PTR WINAPI SetTimer(HWND window, UINT_PTR id, UINT elapse, TIMERPROC proc);
BOOL WINAPI KillTimer(HWND window, UINT_PTR id);
HCURSOR WINAPI SetCursor(HCURSOR cursor);
HCURSOR WINAPI LoadCursorA(HINSTANCE instance, LPCSTR name);

#ifdef __cplusplus
}
#endif

#endif
