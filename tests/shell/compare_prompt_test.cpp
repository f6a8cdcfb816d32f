// The comparison prompt: what OK and Cancel leave in comparePath, and how
// the prompt opens.
#include <windows.h>

#include <string.h>

#include <string>

#include <gtest/gtest.h>

#include "../../engine/viewer_state.h"
#include "../../resources/resource.h"
#include "../../shell/compare_prompt.h"
#include "shell_support.h"

namespace shell_test {
namespace {

// Tests the comparison prompt both through CompareDlgProc on a modeless copy and through
// PromptComparePath in a scripted modal run. Each test first puts a known path into
// viewerState.comparePath, then checks what the prompt shows and what it leaves there. The box
// opens empty whatever the path holds; OK replaces the path with the typed text, cut to 249 bytes,
// and Cancel leaves every byte as it was.
std::string EditText(HWND dialog) {
  char text[512] = "";
  GetDlgItemTextA(dialog, IDC_INPUT, text, sizeof text);
  return text;
}

TEST(CompareDlgProc, OpensEmptyWhateverThePathHolds) {
  strcpy(viewerState.comparePath, "C:\\previous.bin");
  HWND dialog = CreateDialogParamA(GetModuleHandleA(NULL), MAKEINTRESOURCEA(IDD_COMPARE), NULL,
                                   CompareDlgProc, 0);
  ASSERT_NE(dialog, (HWND)NULL);
  EXPECT_EQ(EditText(dialog), "");
  // Repeats the initialisation to see its result, since CreateDialogParamA returns the window and
  // not what the procedure answered.
  EXPECT_EQ(CompareDlgProc(dialog, WM_INITDIALOG, 0, 0), TRUE);
  EXPECT_EQ(EditText(dialog), "");
  EXPECT_STREQ(viewerState.comparePath, "C:\\previous.bin");
  EXPECT_EQ(CompareDlgProc(dialog, WM_COMMAND, MAKEWPARAM(IDC_INPUT, EN_CHANGE), 0), FALSE);
  DestroyWindow(dialog);
}

TEST(PromptComparePath, ShowsAnOwnerlessPromptWithTheFocusOnOk) {
  strcpy(viewerState.comparePath, "C:\\previous.bin");
  // Starts as a value that is not NULL, so the check for no owner cannot pass unless the step
  // really read it. The text "not read" does the same for the box.
  HWND owner = (HWND)1;
  bool focusOnOk = false;
  std::string shown = "not read";
  ModalRun run = RunModal([] { PromptComparePath(); return (INT_PTR)0; },
                          {[&](HWND dialog) {
                             // Everything is read inside the step, because the dialog no longer
                             // exists once the modal run returns.
                             owner = GetWindow(dialog, GW_OWNER);
                             focusOnOk = GetFocus() == GetDlgItem(dialog, IDOK);
                             shown = EditText(dialog);
                             ClickButton(dialog, IDCANCEL);
                           }});
  ASSERT_EQ(run.stepsRun, 1) << "the prompt did not open";
  EXPECT_TRUE(run.endedByScript);
  EXPECT_EQ(owner, (HWND)NULL);
  EXPECT_TRUE(focusOnOk);
  EXPECT_EQ(shown, "");
  EXPECT_STREQ(viewerState.comparePath, "C:\\previous.bin");
}

struct PromptCase {
  const char* name;
  size_t typedBytes;  // letters typed into the box
  int button;         // IDOK or IDCANCEL
  // Used for OK rows alone; after Cancel the whole previous field is expected.
  size_t keptBytes;   // bytes of the typed text in comparePath afterwards
};

class PromptOutcomeTest : public ::testing::TestWithParam<PromptCase> {};

TEST_P(PromptOutcomeTest, LeavesTheTypedTextOrThePreviousPath) {
  const PromptCase& c = GetParam();
  // Every byte of the field is marked, so the test sees how far it was written.
  char before[kTextBytes];
  memset(before, 'Z', sizeof before);
  // The 16 bytes are the 15 characters of the path and its terminator. The rest of the field stays
  // 'Z' up to the last byte.
  memcpy(before, "C:\\previous.bin", 16);
  before[kTextBytes - 1] = '\0';
  memcpy(viewerState.comparePath, before, sizeof before);

  std::string typed;
  for (size_t i = 0; i < c.typedBytes; ++i) typed += (char)('a' + i % 26);

  ModalRun run = RunModal([] { PromptComparePath(); return (INT_PTR)0; },
                          {[&](HWND dialog) { SetDlgItemTextA(dialog, IDC_INPUT, typed.c_str()); },
                           [&](HWND dialog) { ClickButton(dialog, c.button); }});
  ASSERT_EQ(run.stepsRun, 2);
  EXPECT_TRUE(run.endedByScript);

  char expected[kTextBytes];
  // OK must write the kept text and one terminator and nothing beyond. With 12 typed bytes, bytes
  // 0 to 11 change and byte 12 becomes zero, while bytes 13 and 14 still hold the "in" of the old
  // path.
  memcpy(expected, before, sizeof expected);
  if (c.button == IDOK) {
    memcpy(expected, typed.data(), c.keptBytes);
    expected[c.keptBytes] = '\0';
  }
  // Both strings are built with the full field length, so the bytes behind the first terminator
  // are compared too.
  EXPECT_EQ(std::string(viewerState.comparePath, kTextBytes), std::string(expected, kTextBytes));
}

const PromptCase kPromptCases[] = {
    {"OkWithAShortPath", 12, IDOK, 12},
    {"OkWith249Bytes", 249, IDOK, 249},
    {"OkWith300BytesKeeps249", 300, IDOK, 249},
    {"OkWithAnEmptyBox", 0, IDOK, 0},
    {"CancelKeepsThePath", 12, IDCANCEL, 0},
    {"CancelAfter300Bytes", 300, IDCANCEL, 0},
};

INSTANTIATE_TEST_SUITE_P(Outcomes, PromptOutcomeTest, ::testing::ValuesIn(kPromptCases),
                         [](const ::testing::TestParamInfo<PromptCase>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
}  // namespace shell_test
