// The address dialog's procedure, driven in-process on a modeless copy of
// its template: what each entry scans to, which addresses end the dialog,
// and what the end-address text looks like.
#include <windows.h>

#include <stdint.h>
#include <string.h>

#include <string>

#include <gtest/gtest.h>

#include "../../engine/viewer_state.h"
#include "../../resources/resource.h"
#include "../../shell/dialogs.h"
#include "shell_support.h"

namespace shell_test {
namespace {

// Drives AddressDlgProc through the shared viewerState: a test sets the file size and the previous
// address, opens the dialog, types an entry and presses OK or sends another message. OK scans the
// box as hexadecimal into jumpAddress and then checks the range, so a refused address stays stored
// although dialogAccepted remains 0. Cancel, painting and later edit notices clear dialogAccepted
// without touching the address. The dialog is modeless, so after it ends it is hidden but still
// exists, which lets the tests inspect it and send it further commands.
class AddressDialogTest : public ::testing::Test {
 protected:
  // The state is filled in before the window is created, because WM_INITDIALOG runs during
  // creation. dialogAccepted starts at 1 so that a test can see the opening clear it, and the
  // dialog is shown so that a hidden window later means that it ended.
  void Open(int32_t fileSize, uint32_t previousAddress) {
    viewerState.fileSize = fileSize;
    viewerState.jumpAddress = previousAddress;
    viewerState.dialogAccepted = 1;
    dialog_ = CreateDialogParamA(GetModuleHandleA(NULL), MAKEINTRESOURCEA(IDD_JUMP), NULL,
                                 AddressDlgProc, 0);
    ASSERT_NE(dialog_, (HWND)NULL);
    ShowWindow(dialog_, SW_SHOW);
  }
  void TearDown() override {
    // Needed even after an accepted OK, since ending a modeless dialog does not destroy it. The
    // handle is NULL when creation failed.
    if (dialog_ != NULL) DestroyWindow(dialog_);
  }

  void Type(const char* text) { SetDlgItemTextA(dialog_, IDC_INPUT, text); }
  std::string Entry() {
    char text[64] = "";
    GetDlgItemTextA(dialog_, IDC_INPUT, text, sizeof text);
    return text;
  }
  // OK as the dialog manager delivers it; returns the procedure's result,
  // and any message box that it showed on the way.
  INT_PTR PressOk(std::vector<std::string>* boxes) {
    // The procedure is called directly because its own return value is wanted; ClickButton serves
    // the tests that need just the effect.
    INT_PTR result = 0;
    *boxes = AnswerBoxesDuring(
        [&] { result = AddressDlgProc(dialog_, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0); });
    return result;
  }

  HWND dialog_ = NULL;
};

TEST_F(AddressDialogTest, OpeningClearsAcceptanceAndShowsAnEmptyBox) {
  viewerState.jumpAddress = 0x40;
  Open(100, 0x40);
  EXPECT_EQ(viewerState.dialogAccepted, 0);
  EXPECT_EQ(Entry(), "");  // the last address is not shown again

  // Raises the flag again, so that the 0 below is the work of this second WM_INITDIALOG and not
  // left over from creation.
  viewerState.dialogAccepted = 1;
  EXPECT_EQ(AddressDlgProc(dialog_, WM_INITDIALOG, 0, 0), TRUE);
  EXPECT_EQ(viewerState.dialogAccepted, 0);
}

struct EntryCase {
  const char* name;
  int32_t fileSize;
  uint32_t previousAddress;  // jumpAddress before OK
  const char* entry;
  // Checked for refused entries too: the scan stores its value before the range check.
  uint32_t scanned;  // jumpAddress after OK
  bool accepted;
};

class AddressEntryTest : public AddressDialogTest,
                         public ::testing::WithParamInterface<EntryCase> {};

TEST_P(AddressEntryTest, ScansTheEntryAndEndsOnlyOnAnAddressInRange) {
  const EntryCase& c = GetParam();
  Open(c.fileSize, c.previousAddress);
  Type(c.entry);
  // Starts from 0, so a 1 afterwards can come from this OK alone.
  viewerState.dialogAccepted = 0;

  std::vector<std::string> boxes;
  INT_PTR result = PressOk(&boxes);

  EXPECT_EQ(viewerState.jumpAddress, c.scanned);
  // The message after << is evaluated only when the check fails, so front() is never called on an
  // empty vector.
  EXPECT_TRUE(boxes.empty()) << "a message box appeared: " << boxes.front();
  if (c.accepted) {
    EXPECT_EQ(result, TRUE);  // EndDialog's result
    EXPECT_EQ(viewerState.dialogAccepted, 1);
    EXPECT_FALSE(IsWindowVisible(dialog_)) << "the dialog did not end";
  } else {
    EXPECT_EQ(result, FALSE);
    EXPECT_EQ(viewerState.dialogAccepted, 0);
    EXPECT_TRUE(IsWindowVisible(dialog_)) << "a refused address ended the dialog";
    EXPECT_EQ(Entry(), c.entry) << "the entry is kept as typed";
  }
}

// Entries are hexadecimal and the file size itself is still in range: with 100 bytes, "64" is 6 *
// 16 + 4 = 100 and ends the dialog, while "65" is 101 and does not. At most eight digits count, so
// "123456789" gives 0x12345678. A minus sign wraps, making "-10" 0xfffffff0, and the range check
// must treat such values as large: taken as signed, 0x80000000 would be negative and pass. An
// entry without digits keeps the previous address, which is then checked like a typed one.
const EntryCase kEntryCases[] = {
    {"Zero", 100, 0, "0", 0, true},
    {"EqualToFileSize", 100, 0, "64", 100, true},
    {"OnePastFileSize", 100, 0, "65", 101, false},
    {"PrefixedUpperCase", 100, 0, "0x1F", 31, true},
    {"LowerCase", 100, 0, "1f", 31, true},
    {"AfterABlank", 100, 0, " 1F", 31, true},
    {"UpperCasePrefix", 100, 0, "0X1f", 31, true},
    {"DigitsEndAtOtherByte", 100, 0, "1fz", 31, true},
    {"NineDigitsReadAsEight", INT32_MAX, 0, "123456789", 0x12345678, true},
    {"EightDigitsJustAboveSize", 0x12345677, 0, "12345678", 0x12345678, false},
    {"MinusOne", 100, 0, "-1", 0xffffffffu, false},
    {"MinusNumber", INT32_MAX, 0, "-10", 0xfffffff0u, false},
    {"MinusZero", 100, 0, "-0", 0, true},
    {"AboveLargestSignedSize", INT32_MAX, 0, "80000000", 0x80000000u, false},
    {"LargestSignedSize", INT32_MAX, 0, "7fffffff", 0x7fffffff, true},
    {"EmptyFileZero", 0, 0, "0", 0, true},
    {"EmptyFileOne", 0, 0, "1", 1, false},
    {"EmptyAtFirstUse", 100, 0, "", 0, true},
    {"EmptyAfterRefusal", 100, 101, "", 101, false},
    {"NoDigitsKeepsPrevious", 100, 0x10, "zz", 0x10, true},
    {"BlankOnlyKeepsPrevious", 100, 0x20, "   ", 0x20, true},
};

INSTANTIATE_TEST_SUITE_P(Entries, AddressEntryTest, ::testing::ValuesIn(kEntryCases),
                         [](const ::testing::TestParamInfo<EntryCase>& info) {
                           return std::string(info.param.name);
                         });

TEST_F(AddressDialogTest, AnEmptiedBoxAfterARefusalIsRefusedAgainThenAGoodAddressEnds) {
  Open(100, 0);
  Type("65");
  ClickButton(dialog_, IDOK);
  EXPECT_EQ(viewerState.jumpAddress, 0x65u);
  ASSERT_TRUE(IsWindowVisible(dialog_));

  // Nothing is scanned from an empty box, so the refused 0x65 is still in jumpAddress and fails
  // the range check a second time. An empty entry does not mean address 0.
  Type("");
  ClickButton(dialog_, IDOK);
  EXPECT_EQ(viewerState.jumpAddress, 0x65u);
  EXPECT_EQ(viewerState.dialogAccepted, 0);
  ASSERT_TRUE(IsWindowVisible(dialog_));

  Type("64");
  ClickButton(dialog_, IDOK);
  EXPECT_EQ(viewerState.jumpAddress, 0x64u);
  EXPECT_EQ(viewerState.dialogAccepted, 1);
  EXPECT_FALSE(IsWindowVisible(dialog_));
}

TEST_F(AddressDialogTest, CancelClearsAcceptanceAndKeepsTheAddress) {
  Open(100, 0x40);
  Type("10");
  // Set after Type, because the edit box's change notice clears the flag. The 0 below is therefore
  // due to Cancel.
  viewerState.dialogAccepted = 1;
  EXPECT_EQ(AddressDlgProc(dialog_, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0), TRUE);
  EXPECT_EQ(viewerState.dialogAccepted, 0);
  EXPECT_EQ(viewerState.jumpAddress, 0x40u);
  EXPECT_FALSE(IsWindowVisible(dialog_));
}

// Commands that reach the dialog after OK has accepted, while it still
// exists, take the acceptance back.
struct LateCommand {
  const char* name;
  WORD id;
  WORD code;
};

class LateCommandTest : public AddressDialogTest,
                        public ::testing::WithParamInterface<LateCommand> {};

TEST_P(LateCommandTest, TakesBackAnAcceptedAddress) {
  const LateCommand& c = GetParam();
  Open(100, 0);
  Type("10");
  ClickButton(dialog_, IDOK);
  ASSERT_EQ(viewerState.dialogAccepted, 1);

  HWND edit = GetDlgItem(dialog_, IDC_INPUT);
  // FALSE tells the dialog manager that the command was not handled, yet the acceptance is gone.
  // The scanned address stays, so a caller must look at dialogAccepted and not at jumpAddress
  // alone.
  EXPECT_EQ(AddressDlgProc(dialog_, WM_COMMAND, MAKEWPARAM(c.id, c.code), (LPARAM)edit), FALSE);
  EXPECT_EQ(viewerState.dialogAccepted, 0);
  EXPECT_EQ(viewerState.jumpAddress, 0x10u);
}

// EN_KILLFOCUS must stay out of this table. It also arrives while the dialog closes after Enter in
// the edit box, and the jump test in commands_test.cpp needs the acceptance to survive it.
const LateCommand kLateCommands[] = {
    {"EditChanged", IDC_INPUT, EN_CHANGE},
    {"EditUpdated", IDC_INPUT, EN_UPDATE},
    {"EditFocused", IDC_INPUT, EN_SETFOCUS},
    {"UnknownIdentifier", 999, 0},
};

INSTANTIATE_TEST_SUITE_P(Commands, LateCommandTest, ::testing::ValuesIn(kLateCommands),
                         [](const ::testing::TestParamInfo<LateCommand>& info) {
                           return std::string(info.param.name);
                         });

TEST_F(AddressDialogTest, TypingIntoTheBoxAfterOkTakesBackTheAcceptance) {
  Open(100, 0);
  Type("10");
  ClickButton(dialog_, IDOK);
  ASSERT_EQ(viewerState.dialogAccepted, 1);
  Type("11");  // the edit box tells its parent with EN_CHANGE
  EXPECT_EQ(viewerState.dialogAccepted, 0);
}

// The end-address text, "終了アドレス : " and fileSize - 1 in eight digits,
// drawn at (0, 0) in the dialog's default font, 23 bytes without the line
// feed.
struct PaintCase {
  const char* name;
  int32_t fileSize;
  const char* digits;
  const char* wrongDigits;  // a text the capture must not match
};

class AddressPaintTest : public AddressDialogTest,
                         public ::testing::WithParamInterface<PaintCase> {};

// The text is spelled as Shift-JIS bytes, so it does not depend on the encoding of the source
// file. Six two-byte characters, the three bytes of " : " and eight digits make the 23 bytes
// checked below.
std::string EndAddressText(const char* digits) {
  return std::string("\x8f\x49\x97\xb9\x83\x41\x83\x68\x83\x8c\x83\x58 : ") + digits;
}

TEST_P(AddressPaintTest, PaintDrawsTheLastOffsetAndClearsAcceptance) {
  const PaintCase& c = GetParam();
  Open(c.fileSize, 0);
  viewerState.dialogAccepted = 1;
  // UpdateWindow sends WM_PAINT at once instead of waiting for a message loop, which this test
  // does not run. The flag was raised just before, so the paint is what clears it.
  UpdateWindow(dialog_);
  EXPECT_EQ(viewerState.dialogAccepted, 0);

  const std::string text = EndAddressText(c.digits);
  ASSERT_EQ(text.size(), 23u);
  HDC dc = GetDC(dialog_);
  SIZE extent;
  GetTextExtentPoint32A(dc, text.c_str(), (int)text.size(), &extent);
  ReleaseDC(dialog_, dc);
  ASSERT_GT(extent.cx, 0);

  // A margin to the right shows the dialog's own background, where a drawn
  // line feed would show as a cell of its own.
  const int width = extent.cx + 16;
  const COLORREF face = GetSysColor(COLOR_BTNFACE);
  // Returns a drawing function that holds its own copy of the text. TextOutA does not break lines,
  // so a line feed in the text is drawn as a character.
  auto drawText = [](const std::string& shown) {
    return [shown](HDC target) { TextOutA(target, 0, 0, shown.c_str(), (int)shown.size()); };
  };
  std::vector<DWORD> shown = CaptureClient(dialog_, width, extent.cy);
  EXPECT_TRUE(shown == DrawExpected(dialog_, width, extent.cy, drawText(text), face))
      << "the dialog does not show " << c.digits;
  // The two mismatches prove that the comparison can fail: a stray line feed or other digits must
  // change the captured pixels. Without them, a capture that missed the text could go unnoticed.
  EXPECT_FALSE(shown == DrawExpected(dialog_, width, extent.cy, drawText(text + "\n"), face));
  EXPECT_FALSE(shown == DrawExpected(dialog_, width, extent.cy,
                                     drawText(EndAddressText(c.wrongDigits)), face));
}

// The digits are fileSize - 1 in hexadecimal: 65536 gives 0000ffff, and 0 wraps to ffffffff. The
// wrong digits of the last two rows are the size itself, which catches a missing subtraction.
const PaintCase kPaintCases[] = {
    {"EmptyFile", 0, "ffffffff", "00000000"},
    {"OneByte", 1, "00000000", "00000001"},
    {"SixtyFourKiB", 65536, "0000ffff", "00010000"},
};

INSTANTIATE_TEST_SUITE_P(Sizes, AddressPaintTest, ::testing::ValuesIn(kPaintCases),
                         [](const ::testing::TestParamInfo<PaintCase>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
}  // namespace shell_test
