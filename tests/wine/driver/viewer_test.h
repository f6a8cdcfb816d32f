// The GoogleTest fixture for tests that run the program: a fresh working
// folder per test, the program started in it, and at the end of the test
// the process ended (if it still runs) and the folder removed, so that no
// process outlives its test.
//
// Typical use:
//   Write("a.bin", bytes); Write("b.bin", other);
//   HWND main = StartWithComparison("a.bin", "b.bin");  // no message box
//   ExpectClientShows(main, ViewOfFiles("a.bin", bytes.size(), bytes, other));
//   ExpectClosesWithExitCode0(main);
#pragma once

#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "driver/dialogs.h"
#include "driver/driver_options.h"
#include "driver/expected_view.h"
#include "driver/image.h"
#include "driver/viewer_process.h"
#include "driver/work_folder.h"

namespace driver {

class ViewerTest : public testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // A file of the working folder.
  void Write(const std::string& name, const std::string& bytes);
  std::string PathOf(const std::string& name) const { return PathIn(folder_, name); }

  // Starts the program with `arguments` in the working folder.
  void Launch(const std::string& arguments);

  // Waits for the next window of one of the kinds; a failure names what
  // came instead. Returns NULL on failure.
  HWND Expect(WindowKind kind);

  // Waits for a message box and checks what every box of the program must
  // be: `text`, the platform's default caption, exactly one visible
  // button, OK, and the given owner. Then closes it with OK.
  void ExpectMessageBoxAndClose(const std::string& text, HWND owner);

  // Launch, then type `comparison` into the prompt and accept it, then the
  // main window, with no message box on the way. NULL on failure.
  HWND StartWithComparison(const std::string& arguments, const std::string& comparison);

  // Polls the window's client area until it equals the picture of `view`
  // (or a bound passes). On a mismatch, writes "<test>.actual.bmp" and
  // "<test>.expected.bmp" beside the driver and fails with the first
  // differing pixel and the count. Returns the last capture.
  Image ExpectClientShows(HWND window, const ExpectedView& view);
  // The same for any expected picture of the client area, compared inside
  // `area` when given.
  Image ExpectClientMatches(HWND window, const Image& expected, const RECT* area = nullptr,
                            const std::string& what = "client area");

  // Posts WM_CLOSE and expects the process to end with exit code 0.
  void ExpectClosesWithExitCode0(HWND mainWindow);

  std::string folder_;
  ViewerProcess viewer_;
  std::vector<HWND> seen_;  // windows already handled, skipped by Expect
};

// Writes a picture beside the driver as "<test>.<suffix>.bmp".
void SaveFailureImage(const Image& image, const std::string& suffix);

}  // namespace driver
