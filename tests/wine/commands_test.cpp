// The main window's commands as a user gives them: the menu bar opened
// with the keyboard (Alt, then the item's letter), the address dialog typed
// into, the About box closed, the comparison file changed, and the
// right-button popup menu, all with input injected by SendInput into the
// foreground window. Wine here delivers it; were it not to, each step
// falls back to posting the message that the input would have caused
// (WM_COMMAND with the item's identifier, WM_RBUTTONUP), and the test
// records which way it went in its "input" property.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "driver/command_windows.h"
#include "driver/moving_view_test.h"
#include "driver/real_input.h"

namespace {

using namespace driver;

const int kLines = 300;  // a file of 4,800 bytes: the last offset is 12bf

class Commands : public MovingViewTest {
 protected:
  HWND Open() {
    Write("a.bin", NumberedLines(kLines));
    Write("b.bin", MarkedLines(kLines, 3));
    Write("c.bin", MarkedLines(kLines, 5));
    if (OpenFiles(WholeFile("a.bin", NumberedLines(kLines)),
                  WholeFile("b.bin", MarkedLines(kLines, 3))) == NULL)
      return NULL;
    realInput_ = BringToForeground(main_);
    RecordProperty("input", realInput_ ? "SendInput" : "posted messages");
    if (!realInput_) std::fprintf(stderr, "no foreground under this Wine: posting messages\n");
    return main_;
  }

  // Alt, then `menuKey` once the menu bar's loop runs, then `itemKey` (0
  // for a command on the bar itself) once its drop-down is shown; or the
  // command posted.
  void ChooseFromMenuBar(WORD menuKey, WORD itemKey, int command) {
    if (!realInput_ || !BringToForeground(main_)) {
      PostMessageA(main_, WM_COMMAND, command, 0);
      return;
    }
    if (!EnterMenuBar(main_)) {
      ADD_FAILURE() << "Alt did not start the menu bar's loop";
      return;
    }
    TapKey(menuKey);
    if (itemKey == 0) return;
    if (WaitForPopupMenu(viewer_) == NULL) {
      ADD_FAILURE() << "the drop-down of the menu bar did not open";
      return;
    }
    TapKey(itemKey);
  }
  HWND OpenAddressDialog() {
    ChooseFromMenuBar('V', 0, kCommandJump);
    HWND dialog = WaitForDialogCaptioned(viewer_, kAddressDialogCaption);
    EXPECT_NE(dialog, (HWND)NULL) << "the address dialog did not open";
    return dialog;
  }
  HWND OpenAbout() {
    ChooseFromMenuBar('H', 'A', kCommandAbout);
    HWND dialog = WaitForDialogCaptioned(viewer_, kAboutDialogCaption);
    EXPECT_NE(dialog, (HWND)NULL) << "the About box did not open";
    return dialog;
  }

  // A key for a dialog of the program, or the command it gives.
  void KeyToDialog(HWND dialog, WORD key, int command) {
    if (realInput_ && BringToForeground(dialog)) {
      TapKey(key);
    } else {
      PressDialogButton(dialog, command);
    }
  }
  void ClickButton(HWND dialog, int id) {
    if (realInput_ && BringToForeground(dialog)) {
      ClickAt(CentreOf(GetDlgItem(dialog, id)));
    } else {
      PressDialogButton(dialog, id);
    }
  }

  // The dialog has ended and the command that opened it has returned.
  void ExpectDialogEnded(HWND dialog, const std::string& what) {
    EXPECT_TRUE(WaitForDestroyed(dialog)) << what << ": the dialog is still there";
    Send(WM_NULL, 0);
    EXPECT_TRUE(IsWindowEnabled(main_)) << what << ": the main window is still disabled";
  }

  bool realInput_ = false;
};

TEST_F(Commands, AddressDialogShowsTheEndAddressAndJumpsToTheTypedAddress) {
  ASSERT_NE(Open(), (HWND)NULL);
  HWND dialog = OpenAddressDialog();
  ASSERT_NE(dialog, (HWND)NULL);
  EXPECT_EQ(ClassNameOf(dialog), "#32770");
  EXPECT_EQ(GetWindow(dialog, GW_OWNER), main_);
  EXPECT_FALSE(IsWindowEnabled(main_)) << "the dialog is modal";
  HWND edit = GetDlgItem(dialog, kPromptEditId);
  ASSERT_NE(edit, (HWND)NULL);
  EXPECT_EQ(ControlText(edit), "");

  // "終了アドレス : " and the last offset in eight digits, 23 bytes drawn at
  // (0, 0) in the default font of a fresh device context, black on white;
  // beyond them (one blank's width) the dialog's face colour shows, so the
  // line feed that ends the formatted text must not have been drawn.
  const std::string endText = "\x8f\x49\x97\xb9\x83\x41\x83\x68\x83\x8c\x83\x58 : 000012bf";
  ASSERT_EQ(endText.size(), 23u);
  RECT client = {};
  GetClientRect(dialog, &client);
  Canvas canvas(client.right, client.bottom, GetSysColor(COLOR_3DFACE));
  DrawBytes(canvas.dc, 0, 0, endText);
  SIZE text = {}, blank = {};
  GetTextExtentPoint32A(canvas.dc, endText.data(), (int)endText.size(), &text);
  GetTextExtentPoint32A(canvas.dc, " ", 1, &blank);
  const RECT area = {0, 0, text.cx + blank.cx, text.cy};
  ExpectClientMatches(dialog, canvas.Picture(), &area, "the end address");

  // Typed into the edit box and accepted with a click on OK: the line of
  // address a5, line 10, is in the first row.
  if (realInput_ && BringToForeground(dialog)) {
    ClickAt(CentreOf(edit));
    TypeKeys("a5");
    EXPECT_TRUE(WaitUntil([&] { return ControlText(edit) == "a5"; }, kAnswerTimeoutMs))
        << "the typed text did not reach the edit box: " << ControlText(edit);
    ClickAt(CentreOf(GetDlgItem(dialog, IDOK)));
  } else {
    EnterAddress(dialog, "a5");
  }
  ExpectDialogEnded(dialog, "OK");
  ExpectRowsAt(10, "jump to a5");
  EXPECT_EQ(moves_.back().rows[0].address, "000000a0");
  ExpectThumbAt(0, "after the jump");

  // Enter while the edit box has the focus accepts the address too: the
  // box's notice that it lost the focus, which arrives as the dialog
  // closes, does not withdraw the acceptance. Address c8 is on line 12.
  if (!realInput_) return;
  dialog = OpenAddressDialog();
  ASSERT_NE(dialog, (HWND)NULL);
  edit = GetDlgItem(dialog, kPromptEditId);
  ASSERT_TRUE(BringToForeground(dialog));
  ClickAt(CentreOf(edit));
  TypeKeys("c8");
  EXPECT_TRUE(WaitUntil([&] { return ControlText(edit) == "c8"; }, kAnswerTimeoutMs))
      << "the typed text did not reach the edit box: " << ControlText(edit);
  TapKey(VK_RETURN);
  ExpectDialogEnded(dialog, "Enter in the edit box");
  ExpectRowsAt(12, "Enter in the edit box");
  EXPECT_EQ(moves_.back().rows[0].address, "000000c0");
  ExpectThumbAt(0, "after the jump by Enter");
}

TEST_F(Commands, AddressAboveTheFileSizeKeepsTheDialogOpenAndCancelMovesNothing) {
  ASSERT_NE(Open(), (HWND)NULL);
  for (int i = 0; i < 5; ++i) Send(WM_KEYDOWN, VK_DOWN);
  ExpectRowsAt(5, "five lines down");

  HWND dialog = OpenAddressDialog();
  ASSERT_NE(dialog, (HWND)NULL);
  // One past the file size (12c0) is refused: OK, pressed and handled,
  // leaves the dialog open with the text as typed and shows nothing else.
  HWND edit = GetDlgItem(dialog, kPromptEditId);
  DWORD_PTR result = 0;
  SendMessageTimeoutA(edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>("12c1"), SMTO_ABORTIFHUNG,
                      kAnswerTimeoutMs, &result);
  ASSERT_TRUE(SendMessageTimeoutA(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED),
                                  reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDOK)),
                                  SMTO_ABORTIFHUNG, kAnswerTimeoutMs, &result));
  EXPECT_TRUE(IsWindowVisible(dialog)) << "an address above the file size closed the dialog";
  EXPECT_EQ(VisibleDialogCount(viewer_), 1u) << "something besides the dialog appeared";
  EXPECT_EQ(ControlText(edit), "12c1");

  KeyToDialog(dialog, VK_ESCAPE, IDCANCEL);
  ExpectDialogEnded(dialog, "Escape");
  ExpectUnmoved("Escape after a refused address");

  // A valid address typed, then the Cancel button clicked.
  dialog = OpenAddressDialog();
  ASSERT_NE(dialog, (HWND)NULL);
  SendMessageTimeoutA(GetDlgItem(dialog, kPromptEditId), WM_SETTEXT, 0,
                      reinterpret_cast<LPARAM>("100"), SMTO_ABORTIFHUNG, kAnswerTimeoutMs, &result);
  ClickButton(dialog, IDCANCEL);
  ExpectDialogEnded(dialog, "Cancel");
  ExpectUnmoved("Cancel with an address typed");
}

TEST_F(Commands, AboutBoxClosesOnItsButtonOnEscapeAndOnEnter) {
  ASSERT_NE(Open(), (HWND)NULL);
  HWND about = OpenAbout();
  ASSERT_NE(about, (HWND)NULL);
  EXPECT_EQ(GetWindow(about, GW_OWNER), main_);
  EXPECT_FALSE(IsWindowEnabled(main_)) << "the About box is modal";
  const std::vector<DialogButton> buttons = VisibleButtons(about);
  ASSERT_EQ(buttons.size(), 1u);
  EXPECT_EQ(buttons[0].id, IDCANCEL) << "the button labelled OK carries IDCANCEL";
  EXPECT_EQ(buttons[0].text, "OK");

  // IDOK is not its command: handled, and the box stays.
  DWORD_PTR result = 0;
  ASSERT_TRUE(SendMessageTimeoutA(about, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0,
                                  SMTO_ABORTIFHUNG, kAnswerTimeoutMs, &result));
  EXPECT_TRUE(IsWindowVisible(about)) << "IDOK closed the About box";

  ClickButton(about, IDCANCEL);
  ExpectDialogEnded(about, "its button");

  about = OpenAbout();
  ASSERT_NE(about, (HWND)NULL);
  KeyToDialog(about, VK_ESCAPE, IDCANCEL);
  ExpectDialogEnded(about, "Escape");

  about = OpenAbout();
  ASSERT_NE(about, (HWND)NULL);
  KeyToDialog(about, VK_RETURN, IDCANCEL);
  ExpectDialogEnded(about, "Enter");
  ExpectUnmoved("after the About box");
}

// The file chosen from "ﾌｧｲﾙ(&F)" > "比較対照ファイルの変更(&a)" differs from
// the main file in other places: the window is repainted at line 0 with the
// new differences. Cancelling the prompt also brings the view back to line
// 0. The thumb stays where it was released.
TEST_F(Commands, ChangeOfComparisonFileRepaintsFromLine0) {
  ASSERT_NE(Open(), (HWND)NULL);
  SendThumbRelease(30);  // 4,800 * 30 / 1,600
  ExpectRowsAt(90, "thumb released at 30");
  Send(WM_KEYDOWN, VK_NEXT);
  ExpectRowsAt(110, "Page Down");

  ChooseFromMenuBar('F', 'A', kCommandCompare);
  HWND prompt = Expect(WindowKind::kComparePrompt);
  ASSERT_NE(prompt, (HWND)NULL);
  EXPECT_EQ(WindowTextOf(prompt), "\xc0\xde\xb2\xb1\xdb\xb8\xde");  // ﾀﾞｲｱﾛｸﾞ
  EXPECT_EQ(GetWindow(prompt, GW_OWNER), (HWND)NULL) << "the prompt has no owner";
  EXPECT_TRUE(IsWindowEnabled(main_)) << "the main window stays enabled";
  EXPECT_EQ(ControlText(GetDlgItem(prompt, kPromptEditId)), "") << "the prompt opens empty";
  ASSERT_TRUE(AnswerComparePrompt(prompt, "c.bin"));
  ExpectRepaintedAtLine0(WholeFile("c.bin", MarkedLines(kLines, 5)), "after c.bin");
  ExpectThumbAt(30, "after the change");

  Send(WM_KEYDOWN, VK_DOWN);
  ExpectRowsAt(1, "Down");
  ChooseFromMenuBar('F', 'A', kCommandCompare);
  prompt = Expect(WindowKind::kComparePrompt);
  ASSERT_NE(prompt, (HWND)NULL);
  ASSERT_TRUE(CancelComparePrompt(prompt));
  ExpectRepaintedAtLine0(WholeFile("c.bin", MarkedLines(kLines, 5)), "after a cancelled prompt");
  ExpectThumbAt(30, "after the cancelled prompt");
}

// How the item of the right-button popup menu is chosen.
enum class Choice { kClickOnItem, kLetterQ, kDownThenEnter };

struct PopupCase {
  const char* name;
  Choice choice;
  bool escapeFirst;  // dismiss a first menu with Escape, which does nothing
};

class PopupMenu : public Commands, public testing::WithParamInterface<PopupCase> {
 protected:
  // Right-click in the client area at (120, 100); the popup menu's window.
  HWND RightClick() {
    POINT point = {120, 100};
    if (realInput_ && BringToForeground(main_)) {
      ClientToScreen(main_, &point);
      ClickAt(point, true);
    } else {
      PostMessageA(main_, WM_RBUTTONUP, 0, MAKELPARAM(point.x, point.y));
      ClientToScreen(main_, &point);
    }
    HWND menu = WaitForPopupMenu(viewer_);
    EXPECT_NE(menu, (HWND)NULL) << "no popup menu opened";
    if (menu == NULL) return NULL;
    RECT bounds = {};
    GetWindowRect(menu, &bounds);
    EXPECT_EQ(bounds.left, point.x) << "the menu's left edge is not at the cursor";
    EXPECT_EQ(bounds.top, point.y) << "the menu's top edge is not at the cursor";
    return menu;
  }
};

TEST_P(PopupMenu, QuitEndsTheProgramWithExitCode0) {
  const PopupCase& c = GetParam();
  ASSERT_NE(Open(), (HWND)NULL);
  HWND menu = RightClick();
  ASSERT_NE(menu, (HWND)NULL);
  if (c.escapeFirst) {
    if (realInput_) {
      TapKey(VK_ESCAPE);
    } else {
      PostMessageA(menu, WM_KEYDOWN, VK_ESCAPE, 0);
    }
    EXPECT_TRUE(WaitForWindowGone(menu)) << "Escape did not close the popup menu";
    Send(WM_NULL, 0);
    EXPECT_TRUE(IsRunning(viewer_)) << "Escape ended the program";
    ExpectUnmoved("the popup menu dismissed");
    menu = RightClick();
    ASSERT_NE(menu, (HWND)NULL);
  }
  if (!realInput_) {
    PostMessageA(main_, WM_COMMAND, kCommandQuit, 0);
  } else if (c.choice == Choice::kClickOnItem) {
    ClickAt(CentreOf(menu));  // the menu's one item fills it
  } else if (c.choice == Choice::kLetterQ) {
    TapKey('Q');
  } else {
    TapKey(VK_DOWN);
    TapKey(VK_RETURN);
  }
  DWORD exitCode = 12345;
  ASSERT_TRUE(WaitForExit(viewer_, kExitTimeoutMs, &exitCode))
      << "the program did not end on \"終了(&Q)\"";
  EXPECT_EQ(exitCode, 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Ways, PopupMenu,
    testing::Values(PopupCase{"ClickOnTheItem", Choice::kClickOnItem, false},
                    PopupCase{"LetterQ", Choice::kLetterQ, false},
                    PopupCase{"DownThenEnter", Choice::kDownThenEnter, false},
                    PopupCase{"EscapeThenLetterQ", Choice::kLetterQ, true}),
    [](const testing::TestParamInfo<PopupCase>& info) { return std::string(info.param.name); });

TEST_F(Commands, QuitFromTheMenuBarEndsTheProgramWithExitCode0) {
  ASSERT_NE(Open(), (HWND)NULL);
  ChooseFromMenuBar('F', 'Q', kCommandQuit);
  DWORD exitCode = 12345;
  ASSERT_TRUE(WaitForExit(viewer_, kExitTimeoutMs, &exitCode))
      << "the program did not end on \"終了（&Q)\"";
  EXPECT_EQ(exitCode, 0u);
}

}  // namespace
