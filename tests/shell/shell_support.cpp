#include "shell_support.h"

#include <stdio.h>
#include <string.h>

#include "../../engine/dump_renderer.h"
#include "../../engine/spans.h"
#include "../../engine/viewer_state.h"
#include "../../resources/resource.h"
#include "../../shell/compare_prompt.h"
#include "../../shell/dialogs.h"
#include "../../shell/main_window.h"

namespace shell_test {

namespace {

// The whole run is bounded: a dialog or box that nothing answers ends the
// program instead of hanging it.
const DWORD kRunBoundMs = 120000;

DWORD WINAPI Watchdog(LPVOID) {
  Sleep(kRunBoundMs);
  fprintf(stderr, "shell_tests: still running after %lu ms, giving up\n",
          (unsigned long)kRunBoundMs);
  fflush(stderr);
  ExitProcess(3);
  return 0;
}

// Without a window manager, Wine waits up to two seconds for one each
// time a window that it would leave to the manager is hidden (every dialog
// that ends, every window destroyed while shown). Windows of this program
// alone are kept away from the manager; the setting is read when the first
// window is made, so it takes effect in this very run.
void KeepWindowsUnmanaged() {
  HKEY key;
  if (RegCreateKeyExA(HKEY_CURRENT_USER,
                      "Software\\Wine\\AppDefaults\\shell_tests.exe\\X11 Driver", 0, NULL, 0,
                      KEY_SET_VALUE, NULL, &key, NULL) != ERROR_SUCCESS) {
    return;
  }
  RegSetValueExA(key, "Managed", 0, REG_SZ, reinterpret_cast<const BYTE*>("N"), 2);
  RegCloseKey(key);
}

class ShellEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    KeepWindowsUnmanaged();
    CloseHandle(CreateThread(NULL, 0, Watchdog, NULL, 0, NULL));
    InitByteClasses();
    viewerState.appInstance = GetModuleHandleA(NULL);
    ASSERT_TRUE(RegisterMainWindowClass(viewerState.appInstance));
  }
};

::testing::Environment* const environment =
    ::testing::AddGlobalTestEnvironment(new ShellEnvironment);

bool IsDialogClass(HWND window) {
  char name[16] = "";
  GetClassNameA(window, name, sizeof name);
  return strcmp(name, "#32770") == 0;
}

// Any dialog whose procedure is not one of the program's own is taken for
// a message box (its text is the static control 0xFFFF).
bool IsMessageBox(HWND window) {
  DLGPROC procedure = reinterpret_cast<DLGPROC>(GetWindowLongPtrA(window, DWLP_DLGPROC));
  return procedure != AddressDlgProc && procedure != AboutDlgProc &&
         procedure != CompareDlgProc;
}

struct OpenDialogs {
  HWND dialog = NULL;  // the enabled, visible dialog that is not a box
  std::vector<HWND> boxes;
};

BOOL CALLBACK CollectDialog(HWND window, LPARAM data) {
  OpenDialogs* open = reinterpret_cast<OpenDialogs*>(data);
  if (!IsDialogClass(window) || !IsWindowVisible(window)) return TRUE;
  if (IsMessageBox(window)) {
    open->boxes.push_back(window);
  } else if (IsWindowEnabled(window)) {
    open->dialog = window;
  }
  return TRUE;
}

OpenDialogs FindOpenDialogs() {
  OpenDialogs open;
  EnumThreadWindows(GetCurrentThreadId(), CollectDialog, reinterpret_cast<LPARAM>(&open));
  return open;
}

std::string AnswerBox(HWND box) {
  char text[512] = "";
  GetDlgItemTextA(box, 0xFFFF, text, sizeof text);
  PostMessageA(box, WM_COMMAND, IDOK, 0);
  return text;
}

// The script that the thread timer feeds; only one runs at a time.
struct Script {
  std::vector<DialogStep> steps;
  size_t next = 0;
  int idleTicks = 0;
  int ticks = 0;
  bool forced = false;
  ModalRun* run = nullptr;
  std::vector<HWND> answered;
};
Script* currentScript = nullptr;

const UINT kTickMs = 20;
const int kIdleTicksBeforeForcing = 50;  // one second after the last step
const int kTicksBeforeGivingUp = 500;    // ten seconds in all

BOOL CALLBACK EndAnyDialog(HWND window, LPARAM) {
  if (IsDialogClass(window) && IsWindowVisible(window)) EndDialog(window, kForcedEnd);
  return TRUE;
}

void CALLBACK ScriptTick(HWND, UINT, UINT_PTR, DWORD) {
  Script* script = currentScript;
  if (script == nullptr) return;
  OpenDialogs open = FindOpenDialogs();
  for (HWND box : open.boxes) {
    bool seen = false;
    for (HWND done : script->answered) seen = seen || done == box;
    if (seen) continue;
    script->answered.push_back(box);
    if (script->run != nullptr) script->run->boxes.push_back(AnswerBox(box));
  }
  if (++script->ticks >= kTicksBeforeGivingUp && !script->forced) {
    // Nothing recognisable opened, or a step waits forever: end whatever
    // dialog of this thread is open.
    script->forced = true;
    EnumThreadWindows(GetCurrentThreadId(), EndAnyDialog, 0);
  }
  if (!open.boxes.empty() || open.dialog == NULL || script->forced) return;
  if (script->next < script->steps.size()) {
    DialogStep step = script->steps[script->next++];
    if (script->run != nullptr) script->run->stepsRun++;
    step(open.dialog);
    return;
  }
  if (++script->idleTicks >= kIdleTicksBeforeForcing) {
    script->forced = true;
    EndDialog(open.dialog, kForcedEnd);
  }
}

}  // namespace

TempFolder::TempFolder() {
  char base[MAX_PATH];
  GetTempPathA(sizeof base, base);
  char name[MAX_PATH];
  snprintf(name, sizeof name, "%sshell_tests_%lu_%lu", base,
           (unsigned long)GetCurrentProcessId(), (unsigned long)GetTickCount());
  CreateDirectoryA(name, NULL);
  path_ = name;
}

TempFolder::~TempFolder() {
  for (const std::string& file : files_) DeleteFileA(file.c_str());
  RemoveDirectoryA(path_.c_str());
}

std::string TempFolder::Write(const std::string& name, const std::vector<BYTE>& bytes) {
  std::string file = path_ + "\\" + name;
  FILE* stream = fopen(file.c_str(), "wb");
  if (stream != NULL) {
    if (!bytes.empty()) fwrite(bytes.data(), 1, bytes.size(), stream);
    fclose(stream);
  }
  files_.push_back(file);
  return file;
}

std::vector<BYTE> PatternBytes(size_t size, int seed, int step) {
  std::vector<BYTE> bytes(size);
  for (size_t i = 0; i < size; ++i) bytes[i] = (BYTE)((i * step + seed) & 0xff);
  return bytes;
}

ModalRun RunModal(const std::function<INT_PTR()>& openModal, std::vector<DialogStep> steps) {
  ModalRun run;
  Script script;
  script.steps = std::move(steps);
  script.run = &run;
  currentScript = &script;
  UINT_PTR timer = SetTimer(NULL, 0, kTickMs, ScriptTick);
  run.dialogResult = openModal();
  KillTimer(NULL, timer);
  currentScript = nullptr;
  run.endedByScript = !script.forced;
  // Ticks that were already queued must not reach the next test.
  MSG message;
  while (PeekMessageA(&message, NULL, WM_TIMER, WM_TIMER, PM_REMOVE)) {
  }
  return run;
}

std::vector<std::string> AnswerBoxesDuring(const std::function<void()>& action) {
  ModalRun run;
  Script script;
  script.run = &run;
  script.forced = true;  // no dialog of its own to drive or end
  currentScript = &script;
  UINT_PTR timer = SetTimer(NULL, 0, kTickMs, ScriptTick);
  action();
  KillTimer(NULL, timer);
  currentScript = nullptr;
  MSG message;
  while (PeekMessageA(&message, NULL, WM_TIMER, WM_TIMER, PM_REMOVE)) {
  }
  return run.boxes;
}

void ClickButton(HWND dialog, int id) {
  SendMessageA(GetDlgItem(dialog, id), BM_CLICK, 0, 0);
}

bool TakeQuitMessage(WPARAM* exitCode) {
  MSG message;
  if (!PeekMessageA(&message, NULL, WM_QUIT, WM_QUIT, PM_REMOVE)) return false;
  if (exitCode != nullptr) *exitCode = message.wParam;
  return true;
}

namespace {

struct Bitmap32 {
  HDC dc = NULL;
  HBITMAP bitmap = NULL;
  HGDIOBJ old = NULL;
  DWORD* bits = nullptr;
};

Bitmap32 MakeBitmap(HDC like, int width, int height) {
  Bitmap32 image;
  BITMAPINFO info = {};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = -height;  // top row first
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  image.dc = CreateCompatibleDC(like);
  image.bitmap = CreateDIBSection(like, &info, DIB_RGB_COLORS, &bits, NULL, 0);
  image.bits = static_cast<DWORD*>(bits);
  image.old = SelectObject(image.dc, image.bitmap);
  return image;
}

std::vector<DWORD> TakePixels(Bitmap32& image, int width, int height) {
  GdiFlush();
  std::vector<DWORD> pixels(image.bits, image.bits + (size_t)width * height);
  for (DWORD& pixel : pixels) pixel &= 0xffffff;
  SelectObject(image.dc, image.old);
  DeleteObject(image.bitmap);
  DeleteDC(image.dc);
  return pixels;
}

}  // namespace

std::vector<DWORD> CaptureClient(HWND window, int width, int height) {
  HDC windowDC = GetDC(window);
  Bitmap32 image = MakeBitmap(windowDC, width, height);
  BitBlt(image.dc, 0, 0, width, height, windowDC, 0, 0, SRCCOPY);
  ReleaseDC(window, windowDC);
  return TakePixels(image, width, height);
}

std::vector<DWORD> DrawExpected(HWND window, int width, int height,
                                const std::function<void(HDC)>& draw, COLORREF background) {
  HDC windowDC = GetDC(window);
  Bitmap32 image = MakeBitmap(windowDC, width, height);
  ReleaseDC(window, windowDC);
  RECT all = {0, 0, width, height};
  HBRUSH brush = CreateSolidBrush(background);
  FillRect(image.dc, &all, brush);
  DeleteObject(brush);
  draw(image.dc);
  return TakePixels(image, width, height);
}

void MainWindowTest::SetUp() {
  mainBytes_ = PatternBytes(65536, 1);
  compareBytes_ = PatternBytes(65536, 2);
  // The comparison file agrees with the main file in its first line, so
  // the rows show both colours.
  memcpy(compareBytes_.data(), mainBytes_.data(), 16);
  mainFile_ = folder_.Write("main.bin", mainBytes_);
  compareFile_ = folder_.Write("compare.bin", compareBytes_);

  snprintf(viewerState.mainPath, sizeof viewerState.mainPath, "%s", mainFile_.c_str());
  snprintf(viewerState.headerText, sizeof viewerState.headerText, "%s", mainFile_.c_str());
  snprintf(viewerState.comparePath, sizeof viewerState.comparePath, "%s",
           compareFile_.c_str());
  viewerState.fileSize = 0;
  QueryMainFileSize();
  ASSERT_EQ(viewerState.fileSize, 65536);
  viewerState.jumpAddress = 0;
  viewerState.dialogAccepted = 0;
  viewerState.mainMenu = LoadMenuA(viewerState.appInstance, MAKEINTRESOURCEA(IDR_MAINMENU));
  ReloadSpans(0);

  viewerState.mainWindow = NULL;
  window_ = CreateMainWindow(viewerState.appInstance);
  ASSERT_NE(window_, (HWND)NULL);
  viewerState.mainWindow = window_;
  SetWindowPos(window_, HWND_TOP, 0, 0, 720, 480, SWP_SHOWWINDOW);
  UpdateWindow(window_);
}

void MainWindowTest::TearDown() {
  if (window_ != NULL && IsWindow(window_)) DestroyWindow(window_);
  viewerState.mainMenu = NULL;  // destroyed with the window
  viewerState.mainWindow = NULL;
  viewerState.keptDC = NULL;
  if (viewerState.dumpFont != NULL) DeleteObject(viewerState.dumpFont);
  viewerState.dumpFont = NULL;
  TakeQuitMessage(nullptr);  // WM_DESTROY posts one
}

bool MainWindowTest::WholeClientInvalid() {
  RECT client;
  GetClientRect(window_, &client);
  HRGN update = CreateRectRgn(0, 0, 0, 0);
  HRGN whole = CreateRectRgnIndirect(&client);
  int kind = GetUpdateRgn(window_, update, FALSE);
  bool same = kind != NULLREGION && kind != ERROR && EqualRgn(update, whole);
  DeleteObject(update);
  DeleteObject(whole);
  return same;
}

namespace {
const COLORREF kMarker = RGB(255, 0, 0);
POINT MarkerPoint(HWND window) {
  RECT client;
  GetClientRect(window, &client);
  return POINT{client.right - 20, client.bottom - 20};
}
}  // namespace

void MainWindowTest::PutMarker() {
  UpdateWindow(window_);
  POINT at = MarkerPoint(window_);
  RECT marker = {at.x - 5, at.y - 5, at.x + 5, at.y + 5};
  HBRUSH red = CreateSolidBrush(kMarker);
  FillRect(viewerState.keptDC, &marker, red);
  DeleteObject(red);
  GdiFlush();
}

bool MainWindowTest::MarkerSurvivesPaint() {
  UpdateWindow(window_);
  POINT at = MarkerPoint(window_);
  GdiFlush();
  return GetPixel(viewerState.keptDC, at.x, at.y) == kMarker;
}

}  // namespace shell_test
