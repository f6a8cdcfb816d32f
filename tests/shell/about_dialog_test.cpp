// The About box: only IDCANCEL ends it, and its button, Enter, Escape and
// the close box all arrive as IDCANCEL.
#include <windows.h>

#include <string>

#include <gtest/gtest.h>

#include "../../resources/resource.h"
#include "../../shell/dialogs.h"
#include "shell_support.h"

namespace shell_test {
namespace {

// Checks which inputs end the About box, first by calling AboutDlgProc directly on a modeless
// copy, then by running the modal box for each row of kAboutInputs. In a modal run RunModal opens
// the box and calls the row's send function while the modal loop is running, and the outcome is
// compared with the row's ends flag. Direct calls bypass the dialog manager, so WM_CLOSE ends
// nothing there, while the close box of a modal run does.
TEST(AboutDialogProc, EndsOnIdCancelAloneWhenCalledDirectly) {
  // The template is visible by itself, so a modeless copy shows at once.
  HWND dialog = CreateDialogParamA(GetModuleHandleA(NULL), MAKEINTRESOURCEA(IDD_ABOUT), NULL,
                                   AboutDlgProc, 0);
  ASSERT_NE(dialog, (HWND)NULL);
  ASSERT_TRUE(IsWindowVisible(dialog));

  EXPECT_EQ(AboutDlgProc(dialog, WM_INITDIALOG, 0, 0), TRUE);
  EXPECT_EQ(AboutDlgProc(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0), FALSE);
  EXPECT_EQ(AboutDlgProc(dialog, WM_COMMAND, MAKEWPARAM(IDM_ABOUT, 0), 0), FALSE);
  EXPECT_EQ(AboutDlgProc(dialog, WM_CLOSE, 0, 0), FALSE);
  EXPECT_TRUE(IsWindowVisible(dialog));

  EXPECT_EQ(AboutDlgProc(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0), TRUE);
  // Ending a dialog hides it and leaves its destruction to the modal loop. A modeless copy has no
  // such loop, so the test destroys the window itself.
  EXPECT_FALSE(IsWindowVisible(dialog));
  DestroyWindow(dialog);
}

struct AboutInput {
  const char* name;
  void (*send)(HWND dialog);
  bool ends;
};

// Keys go to the control with the focus, as the keyboard sends them, and
// reach the dialog manager through the modal loop.
HWND KeyTarget(HWND dialog) {
  // The focus may be nowhere, in another window or on the dialog itself, which IsChild does not
  // count as its own child. The Cancel button takes the key in those cases.
  HWND focus = GetFocus();
  return focus != NULL && IsChild(dialog, focus) ? focus : GetDlgItem(dialog, IDCANCEL);
}
void PressButton(HWND dialog) { ClickButton(dialog, IDCANCEL); }
// The key is posted, not sent: the dialog manager translates keys that the modal loop takes from
// the queue, and a sent message would go straight to the control's procedure.
void PressEnter(HWND dialog) { PostMessageA(KeyTarget(dialog), WM_KEYDOWN, VK_RETURN, 1); }
void PressEscape(HWND dialog) { PostMessageA(KeyTarget(dialog), WM_KEYDOWN, VK_ESCAPE, 1); }
void CloseBox(HWND dialog) { PostMessageA(dialog, WM_SYSCOMMAND, SC_CLOSE, 0); }
void CommandOk(HWND dialog) { SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0); }
void CommandOther(HWND dialog) { SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(1234, 0), 0); }
void PressTab(HWND dialog) { PostMessageA(KeyTarget(dialog), WM_KEYDOWN, VK_TAB, 1); }

class AboutInputTest : public ::testing::TestWithParam<AboutInput> {};

TEST_P(AboutInputTest, EndsTheModalBoxOnlyThroughIdCancel) {
  const AboutInput& c = GetParam();
  ModalRun run = RunModal(
      [] {
        return DialogBoxParamA(GetModuleHandleA(NULL), MAKEINTRESOURCEA(IDD_ABOUT), NULL,
                               AboutDlgProc, 0);
      },
      {c.send});
  ASSERT_EQ(run.stepsRun, 1) << "the About box did not open";
  EXPECT_TRUE(run.boxes.empty());
  if (c.ends) {
    EXPECT_TRUE(run.endedByScript) << c.name << " did not end the About box";
    EXPECT_EQ(run.dialogResult, 0);
  } else {
    EXPECT_FALSE(run.endedByScript) << c.name << " ended the About box";
    // An input that must not end the box leaves it open until the run is ended from outside, and
    // the box then returns kForcedEnd instead of the 0 of a normal end.
    EXPECT_EQ(run.dialogResult, kForcedEnd);
  }
}

const AboutInput kAboutInputs[] = {
    {"Button", PressButton, true},      {"Enter", PressEnter, true},
    {"Escape", PressEscape, true},      {"CloseBox", CloseBox, true},
    {"CommandOk", CommandOk, false},    {"OtherCommand", CommandOther, false},
    {"Tab", PressTab, false},
};

INSTANTIATE_TEST_SUITE_P(Inputs, AboutInputTest, ::testing::ValuesIn(kAboutInputs),
                         [](const ::testing::TestParamInfo<AboutInput>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
}  // namespace shell_test
