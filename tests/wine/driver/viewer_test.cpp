/*
 * Carries a test from a fresh folder to a finished process. SetUp makes the folder, Launch starts
 * the program in it, and Expect hands out its windows one after another, noting each in `seen_` so
 * that the next call looks past it. Views are checked by capturing the client area again and again
 * until it equals the expected picture. The helpers report through GoogleTest, whose ASSERT macros
 * leave only the helper itself, so callers have to check before they go on.
 */
#include "driver/viewer_test.h"

#include "driver/program_messages.h"

namespace driver {

namespace {
const DWORD kPaintTimeoutMs = 20000;  // a shown window to be painted as expected
}

void ViewerTest::SetUp() {
  folder_ = MakeWorkFolder();
  // A fatal failure here keeps the test body from running, but TearDown still runs, with an empty
  // `folder_` that RemoveWorkFolder ignores.
  ASSERT_FALSE(folder_.empty()) << "no working folder could be made";
}

void ViewerTest::TearDown() {
  EndRecordingMessages();
  // The process has to end before the folder goes: Windows does not remove the working directory
  // of a running process.
  EndViewer(&viewer_);
  RemoveWorkFolder(folder_);
}

void ViewerTest::Write(const std::string& name, const std::string& bytes) {
  ASSERT_TRUE(WriteFileBytes(folder_, name, bytes)) << "cannot write " << PathOf(name);
}

void ViewerTest::Launch(const std::string& arguments) {
  std::string error;
  ASSERT_TRUE(LaunchViewer(&viewer_, arguments, folder_, &error)) << error;
  // The handles belong to the process before, and the system may give the same values to new
  // windows, which Expect would then skip.
  seen_.clear();
}

HWND ViewerTest::Expect(WindowKind kind) {
  const FoundWindow found = WaitForWindowOf(viewer_, {kind}, kWindowTimeoutMs, seen_);
  if (found.kind != kind) {
    std::string detail;
    if (found.kind == WindowKind::kMessageBox) {
      detail = " with the text \"" + ReadMessageBox(found.window).text + "\"";
    } else if (found.window != NULL) {
      detail = " of the class \"" + ClassNameOf(found.window) + "\"";
    }
    ADD_FAILURE() << "expected the " << WindowKindName(kind) << ", got: "
                  << WindowKindName(found.kind) << detail;
    // The window that came instead is not added to `seen_`, so the next Expect meets it again.
    return NULL;
  }
  // Without this, a main window already handled would end a later wait for a message box as an
  // unwanted window.
  seen_.push_back(found.window);
  return found.window;
}

void ViewerTest::ExpectMessageBoxAndClose(const std::string& text, HWND owner) {
  HWND box = Expect(WindowKind::kMessageBox);
  if (box == NULL) return;
  const MessageBoxView view = ReadMessageBox(box);
  EXPECT_EQ(view.text, text);
  EXPECT_EQ(view.caption, DefaultMessageBoxCaption());
  EXPECT_EQ(view.owner, owner);
  // Fatal, because the next lines index the first button; the box then stays open until the
  // process is ended.
  ASSERT_EQ(view.buttons.size(), 1u);
  EXPECT_EQ(view.buttons[0].id, IDOK);
  EXPECT_EQ(view.buttons[0].text, "OK");
  EXPECT_TRUE(CloseMessageBox(box)) << "the message box did not close on OK";
}

HWND ViewerTest::StartWithComparison(const std::string& arguments,
                                     const std::string& comparison) {
  Launch(arguments);
  // A failed ASSERT inside Launch returns only from Launch, so it is asked for here.
  if (HasFatalFailure()) return NULL;
  HWND prompt = Expect(WindowKind::kComparePrompt);
  if (prompt == NULL) return NULL;
  if (!AnswerComparePrompt(prompt, comparison)) {
    ADD_FAILURE() << "the comparison prompt did not close on OK";
    return NULL;
  }
  return Expect(WindowKind::kMainWindow);
}

void SaveFailureImage(const Image& image, const std::string& suffix) {
  SaveBmp(image, DriverDirectory() + CurrentTestFileStem() + "." + suffix + ".bmp");
}

Image ViewerTest::ExpectClientMatches(HWND window, const Image& expected, const RECT* area,
                                      const std::string& what) {
  Image actual;
  ImageDifference difference;
  // The result is not needed: the condition runs at least once, and `actual` and `difference` keep
  // what the last look found.
  WaitUntil(
      [&] {
        actual = CaptureClientArea(window);
        difference = CompareImages(actual, expected, area);
        return difference.Same();
      },
      kPaintTimeoutMs);
  if (!difference.Same()) {
    SaveFailureImage(actual, "actual");
    SaveFailureImage(expected, "expected");
    ADD_FAILURE() << what << ": " << Describe(difference) << " (size on screen " << actual.width
                  << "x" << actual.height << ", expected " << expected.width << "x"
                  << expected.height << "; pictures written as " << DriverDirectory()
                  << CurrentTestFileStem() << ".{actual,expected}.bmp)";
  }
  return actual;
}

Image ViewerTest::ExpectClientShows(HWND window, const ExpectedView& view) {
  RECT client = {};
  GetClientRect(window, &client);
  // A client rectangle starts at 0,0, so right and bottom are its width and height. The picture is
  // made once, before the polling, so the window must already have its final size.
  return ExpectClientMatches(window, PictureOfView(client.right, client.bottom, view), nullptr,
                             "main window");
}

void ViewerTest::ExpectClosesWithExitCode0(HWND mainWindow) {
  // Posted, not sent, so the call returns at once and the bound of WaitForExit covers the whole
  // closing.
  PostMessageA(mainWindow, WM_CLOSE, 0, 0);
  DWORD exitCode = 12345;
  ASSERT_TRUE(WaitForExit(viewer_, kExitTimeoutMs, &exitCode))
      << "the program did not end after WM_CLOSE";
  EXPECT_EQ(exitCode, 0u);
}

}  // namespace driver
