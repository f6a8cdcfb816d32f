// Helpers for the in-process tests of the shell: sample files on disk, a
// main window of the real class, and a way to answer a modal dialog from
// inside its own message loop.
#pragma once

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace shell_test {

// A folder under the temporary directory, removed with its files.
class TempFolder {
 public:
  TempFolder();
  ~TempFolder();
  // Writes `bytes` to a new file of the folder and returns its full path.
  std::string Write(const std::string& name, const std::vector<BYTE>& bytes);

 private:
  std::string path_;
  std::vector<std::string> files_;
};

// `size` bytes whose value at offset i is (i * step + seed) & 0xff, so two
// files made with different seeds differ everywhere.
std::vector<BYTE> PatternBytes(size_t size, int seed, int step = 7);

// One step of a script, run against the dialog that is open.
using DialogStep = std::function<void(HWND dialog)>;

// What a modal dialog run produced.
struct ModalRun {
  INT_PTR dialogResult = -2;       // what the modal call returned
  bool endedByScript = false;      // the dialog ended before the test's bound closed it
  int stepsRun = 0;                // steps that found the dialog open
  std::vector<std::string> boxes;  // texts of the message boxes answered on the way
};

// Runs `openModal` (something that opens one modal dialog and returns when
// it has ended) while a thread timer feeds `steps`, one per tick, to the
// dialog that is open, and answers every message box with OK. When the
// dialog is still open a short while after the last step, it is ended with
// the result kForcedEnd, so a dialog that ignores its input never hangs the
// run.
enum { kForcedEnd = 77 };
ModalRun RunModal(const std::function<INT_PTR()>& openModal, std::vector<DialogStep> steps);

// Answers with OK every message box that appears while `action` runs
// (through any modal loop it enters), and returns their texts.
std::vector<std::string> AnswerBoxesDuring(const std::function<void()>& action);

// Clicks a dialog button the way the mouse does: BN_CLICKED reaches the
// dialog as WM_COMMAND with the button's identifier.
void ClickButton(HWND dialog, int id);

// Removes a WM_QUIT that the code under test posted, and returns it.
bool TakeQuitMessage(WPARAM* exitCode);

// The bytes of the client area of `window` from (0, 0), as 0x00RRGGBB.
std::vector<DWORD> CaptureClient(HWND window, int width, int height);

// The same rectangle as it looks after `draw` runs into a memory bitmap
// compatible with `window`'s device context, filled with `background`.
std::vector<DWORD> DrawExpected(HWND window, int width, int height,
                                const std::function<void(HDC)>& draw,
                                COLORREF background = RGB(255, 255, 255));

// A shown main window of the class "m3", created by the shell's own code,
// over a main file of 64 KiB and a comparison file that differs from it.
class MainWindowTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // True when the window's whole client area waits to be painted.
  bool WholeClientInvalid();
  // Paints a marker into the kept device context where no header text or
  // row is drawn, validates the window, and tells whether the marker
  // survived the window's next paint (it does not when the background was
  // erased).
  void PutMarker();
  bool MarkerSurvivesPaint();

  TempFolder folder_;
  std::string mainFile_;
  std::string compareFile_;
  std::vector<BYTE> mainBytes_;
  std::vector<BYTE> compareBytes_;
  HWND window_ = NULL;
};

}  // namespace shell_test
