// Rows of the main window procedure that need no user: creation, focus,
// resizing, destruction and the messages left to default processing.
#include <windows.h>

#include <string.h>

#include <string>

#include <gtest/gtest.h>

#include "../../engine/viewer_state.h"
#include "../../shell/main_window.h"
#include "shell_support.h"

namespace shell_test {
namespace {

// Checks the main window procedure without user input: what creation sets up, and how focus, size,
// key, close and destroy messages are answered. The creation test makes and cleans up its own
// window, while the others take window_ from MainWindowTest. Painting is judged by a marker drawn
// into the client area: it survives when nothing erases the background. Messages without a row of
// their own are compared with DefWindowProcA, and destruction must leave a quit message with exit
// code 0.
TEST(MainWindowCreation, ResetsTheViewAndKeepsADeviceContextWithTheDumpFont) {
  viewerState.topLine = 7;
  viewerState.spanStart = 9;
  viewerState.keptDC = NULL;
  viewerState.dumpFont = NULL;
  viewerState.mainMenu = NULL;
  viewerState.mainWindow = NULL;
  HWND window = CreateMainWindow(viewerState.appInstance);
  ASSERT_NE(window, (HWND)NULL);

  EXPECT_EQ(viewerState.topLine, 0);
  EXPECT_EQ(viewerState.spanStart, 0);
  ASSERT_NE(viewerState.keptDC, (HDC)NULL);
  ASSERT_NE(viewerState.dumpFont, (HFONT)NULL);
  EXPECT_EQ(WindowFromDC(viewerState.keptDC), window);
  EXPECT_EQ(GetCurrentObject(viewerState.keptDC, OBJ_FONT), (HGDIOBJ)viewerState.dumpFont);
  EXPECT_FALSE(IsWindowVisible(window));

  LOGFONTA font;
  ASSERT_EQ(GetObjectA(viewerState.dumpFont, sizeof font, &font), (int)sizeof font);
  // A positive height asks for a cell of 12 units, where a negative one would give the character
  // height. Width 0 leaves the choice of width to the font mapper.
  EXPECT_EQ(font.lfHeight, 12);
  EXPECT_EQ(font.lfWidth, 0);
  EXPECT_EQ(font.lfWeight, FW_DONTCARE);
  EXPECT_EQ(font.lfCharSet, SHIFTJIS_CHARSET);
  EXPECT_EQ(font.lfPitchAndFamily, FIXED_PITCH | FF_MODERN);
  EXPECT_STREQ(font.lfFaceName, "");

  char className[8] = "";
  GetClassNameA(window, className, sizeof className);
  EXPECT_STREQ(className, "m3");
  const LONG style = GetWindowLongA(window, GWL_STYLE);
  // WS_HSCROLL is in the mask but not in the expected value, so the check also fails if the window
  // has a horizontal scroll bar.
  EXPECT_EQ(style & (WS_OVERLAPPEDWINDOW | WS_VSCROLL | WS_HSCROLL),
            WS_OVERLAPPEDWINDOW | WS_VSCROLL);
  int low = -1, high = -1;
  GetScrollRange(window, SB_VERT, &low, &high);
  EXPECT_EQ(low, 0);
  EXPECT_EQ(high, 100);
  EXPECT_EQ(GetScrollPos(window, SB_VERT), 0);

  // The window goes before the font that its device context uses. The handles are then cleared so
  // that nothing later picks up dead ones, and the quit message posted by the destruction is
  // removed, because it would end the next message loop on this thread.
  DestroyWindow(window);
  DeleteObject(viewerState.dumpFont);
  viewerState.dumpFont = NULL;
  viewerState.keptDC = NULL;
  TakeQuitMessage(nullptr);
}

class MainWndProcTest : public MainWindowTest {};

TEST_F(MainWndProcTest, FocusMessagesReturnOneAndLeaveTheWindowAlone) {
  PutMarker();
  EXPECT_EQ(MainWndProc(window_, WM_SETFOCUS, 0, 0), 1);
  EXPECT_EQ(MainWndProc(window_, WM_KILLFOCUS, 0, 0), 1);
  EXPECT_FALSE(WholeClientInvalid());
  EXPECT_TRUE(MarkerSurvivesPaint());
}

TEST_F(MainWndProcTest, EverySizeMessageRepaintsAllOnAnErasedBackground) {
  for (WPARAM type : {SIZE_RESTORED, SIZE_MINIMIZED, SIZE_MAXIMIZED, SIZE_MAXSHOW}) {
    SCOPED_TRACE(type);
    PutMarker();
    ASSERT_FALSE(WholeClientInvalid());
    // The size 3 by 4 is made up and the window keeps its real one, so the repaint comes from the
    // message itself and not from a change of size.
    EXPECT_EQ(SendMessageA(window_, WM_SIZE, type, MAKELPARAM(3, 4)), 1);
    EXPECT_TRUE(WholeClientInvalid());
    EXPECT_FALSE(MarkerSurvivesPaint());
  }
}

TEST_F(MainWndProcTest, KeysMoveTheViewWithoutInvalidating) {
  PutMarker();
  EXPECT_EQ(SendMessageA(window_, WM_KEYDOWN, VK_NEXT, 0), 1);
  EXPECT_EQ(viewerState.topLine, 20);
  EXPECT_EQ(SendMessageA(window_, WM_KEYDOWN, VK_UP, 0), 1);
  EXPECT_EQ(viewerState.topLine, 19);
  EXPECT_FALSE(WholeClientInvalid());
  EXPECT_TRUE(MarkerSurvivesPaint());
}

// Messages that no row names get DefWindowProcA's processing and result.
struct DefaultCase {
  const char* name;
  UINT message;
  WPARAM wParam;
};

class DefaultRowTest : public MainWindowTest, public ::testing::WithParamInterface<DefaultCase> {};

TEST_P(DefaultRowTest, GetsDefWindowProcsResult) {
  const DefaultCase& c = GetParam();
  RECT client;
  GetClientRect(window_, &client);
  POINT middle = {client.right / 2, client.bottom / 2};
  ClientToScreen(window_, &middle);
  // The hit test reads a screen position from lParam, so it gets the middle of the client area.
  // The other messages are sent with 0.
  const LPARAM lParam = c.message == WM_NCHITTEST ? MAKELPARAM(middle.x, middle.y) : 0;
  EXPECT_EQ(MainWndProc(window_, c.message, c.wParam, lParam),
            DefWindowProcA(window_, c.message, c.wParam, lParam));
}

const DefaultCase kDefaultCases[] = {
    {"Char", WM_CHAR, 'a'},
    {"TextLength", WM_GETTEXTLENGTH, 0},
    {"HitTest", WM_NCHITTEST, 0},
    {"CursorCheck", WM_QUERYOPEN, 0},
};

INSTANTIATE_TEST_SUITE_P(Messages, DefaultRowTest, ::testing::ValuesIn(kDefaultCases),
                         [](const ::testing::TestParamInfo<DefaultCase>& info) {
                           return std::string(info.param.name);
                         });

// Fixes the actual answers for two of the messages. The comparison with DefWindowProcA alone would
// also pass if both calls gave the same unexpected value.
TEST_F(MainWndProcTest, DefaultProcessingAnswersForTheWindow) {
  // The title is in half-width katakana, one byte each in Shift-JIS, and the two sound marks count
  // as characters of their own.
  EXPECT_EQ(MainWndProc(window_, WM_GETTEXTLENGTH, 0, 0), 5);  // ﾀﾞﾝﾌﾟ
  RECT client;
  GetClientRect(window_, &client);
  POINT middle = {client.right / 2, client.bottom / 2};
  ClientToScreen(window_, &middle);
  EXPECT_EQ(MainWndProc(window_, WM_NCHITTEST, 0, MAKELPARAM(middle.x, middle.y)), HTCLIENT);
}

TEST_F(MainWndProcTest, ClosingDestroysTheWindowAndPostsExitCodeZero) {
  // Default processing of WM_CLOSE destroys the window, and the WM_DESTROY that follows posts the
  // quit message.
  EXPECT_EQ(SendMessageA(window_, WM_CLOSE, 0, 0), 0);
  EXPECT_FALSE(IsWindow(window_));
  // Starts at 99, so the 0 below must have come from the quit message.
  WPARAM exitCode = 99;
  ASSERT_TRUE(TakeQuitMessage(&exitCode));
  EXPECT_EQ(exitCode, 0u);
}

TEST_F(MainWndProcTest, DestroyReturnsZeroAndPostsExitCodeZero) {
  // Called directly, WM_DESTROY runs the procedure's own handling without destroying the window,
  // so its result can be seen apart from that of WM_CLOSE.
  EXPECT_EQ(MainWndProc(window_, WM_DESTROY, 0, 0), 0);
  WPARAM exitCode = 99;
  ASSERT_TRUE(TakeQuitMessage(&exitCode));
  EXPECT_EQ(exitCode, 0u);
}

}  // namespace
}  // namespace shell_test
