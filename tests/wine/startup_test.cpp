// Start-up as a user meets it: the comparison prompt, the messages for
// files that cannot be opened, the command line as the main file and the
// header, and the main window's first picture.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "driver/viewer_test.h"
#include "engine/texts.h"

namespace {

using namespace driver;

const char kMainTitle[] = "\xc0\xde\xdd\xcc\xdf";  // ﾀﾞﾝﾌﾟ
// 比較対象ファイル, the prompt's label: 16 bytes, without the blank that
// follows it in the program's text.
const std::string kPromptLabel = "\x94\xe4\x8a\x72\x91\xce\x8f\xdb\x83\x74\x83\x40\x83\x43\x83\x8b";

constexpr char kMainText[] =
    "The main file: 0123456789 ABCDEFGHIJKLMNOPQRSTUVWXYZ\r\n\x01\x02\x7f";
static_assert(sizeof kMainText - 1 == 57, "the size texts below say 56 Hex 38");
const std::string kMainBytes(kMainText, sizeof kMainText - 1);
const std::string kOtherBytes = "The other one: 0123456789 abcdefghij";

class Startup : public ViewerTest {};

TEST_F(Startup, OpensTheMainWindowAndEndsWithExitCode0OnClose) {
  Write("a.bin", kMainBytes);
  Write("b.bin", kOtherBytes);
  HWND main = StartWithComparison("a.bin", "b.bin");
  ASSERT_NE(main, (HWND)NULL);

  EXPECT_EQ(ClassNameOf(main), "m3");
  EXPECT_EQ(WindowTextOf(main), kMainTitle);
  // The system adds WS_CLIPSIBLINGS to every overlapped window, and
  // WS_VISIBLE once it is shown.
  const LONG style = GetWindowLongA(main, GWL_STYLE) & ~(WS_VISIBLE | WS_CLIPSIBLINGS);
  EXPECT_EQ(style, (LONG)(WS_OVERLAPPEDWINDOW | WS_VSCROLL));
  // Created without extended style; the system adds the edge of a
  // sizable captioned window itself.
  EXPECT_EQ(GetWindowLongA(main, GWL_EXSTYLE) & ~WS_EX_WINDOWEDGE, 0);
  EXPECT_NE(GetMenu(main), (HMENU)NULL);
  EXPECT_TRUE(IsWindowEnabled(main));

  ExpectedView view = ViewOfFiles("a.bin", kMainBytes.size(), kMainBytes, kOtherBytes);
  view.sizeText = "56 Hex 38";
  ExpectClientShows(main, view);
  ExpectClosesWithExitCode0(main);
}

TEST_F(Startup, PromptDrawsItsLabelOpensEmptyAndGivesOkTheFocus) {
  Write("a.bin", kMainBytes);
  Launch("a.bin");
  HWND prompt = Expect(WindowKind::kComparePrompt);
  ASSERT_NE(prompt, (HWND)NULL);

  EXPECT_EQ(GetWindow(prompt, GW_OWNER), (HWND)NULL) << "the prompt has no owner";
  EXPECT_TRUE(WindowsOfProcess(viewer_.info.dwProcessId, "m3", false).empty())
      << "no main window exists while the prompt is open";
  EXPECT_EQ(ControlText(GetDlgItem(prompt, kPromptEditId)), "");
  EXPECT_EQ(FocusInThreadOf(prompt), GetDlgItem(prompt, IDOK));

  // The label is drawn with the defaults of a fresh DC: the system font,
  // black on an opaque white background. Beyond it (one blank's width) the
  // dialog's own face colour shows, so a 17th byte drawn would show too.
  RECT client = {};
  GetClientRect(prompt, &client);
  Canvas canvas(client.right, client.bottom, GetSysColor(COLOR_3DFACE));
  DrawBytes(canvas.dc, 0, 0, kPromptLabel);
  SIZE label = {}, blank = {};
  GetTextExtentPoint32A(canvas.dc, kPromptLabel.data(), (int)kPromptLabel.size(), &label);
  GetTextExtentPoint32A(canvas.dc, " ", 1, &blank);
  ASSERT_NE(GetSysColor(COLOR_3DFACE), RGB(255, 255, 255));
  const RECT area = {0, 0, label.cx + blank.cx, label.cy};
  ExpectClientMatches(prompt, canvas.Picture(), &area, "the prompt's label");

  ASSERT_TRUE(AnswerComparePrompt(prompt, "a.bin"));
  HWND main = Expect(WindowKind::kMainWindow);
  ASSERT_NE(main, (HWND)NULL);
  ExpectClosesWithExitCode0(main);
}

// Files that cannot be opened at start-up: each reported in a message box
// without owner (no window of the program exists yet), the main file's
// first, and the window opens all the same, showing zeros for what could
// not be read.
struct MissingCase {
  const char* name;
  std::string commandLine;
  bool cancelPrompt;
  std::string typed;
  bool mainMissing;
  bool compareMissing;
  std::string sizeText;
  std::string shownMain;     // the bytes the window shows
  std::string shownCompare;  // the bytes they are compared with
};

void PrintTo(const MissingCase& c, std::ostream* out) { *out << c.name; }

class StartupMissingFile : public ViewerTest, public testing::WithParamInterface<MissingCase> {};

TEST_P(StartupMissingFile, IsReportedWithoutOwnerAndTheWindowOpens) {
  const MissingCase& c = GetParam();
  Write("a.bin", kMainBytes);
  Write("b.bin", kOtherBytes);

  Launch(c.commandLine);
  HWND prompt = Expect(WindowKind::kComparePrompt);
  ASSERT_NE(prompt, (HWND)NULL);
  if (c.cancelPrompt) {
    ASSERT_TRUE(CancelComparePrompt(prompt));
  } else {
    ASSERT_TRUE(AnswerComparePrompt(prompt, c.typed));
  }
  if (c.mainMissing) ExpectMessageBoxAndClose(kMainFileMissingText, NULL);
  if (c.compareMissing) ExpectMessageBoxAndClose(kCompareFileMissingText, NULL);
  HWND main = Expect(WindowKind::kMainWindow);
  ASSERT_NE(main, (HWND)NULL);

  ExpectedView view = ViewOfFiles(c.commandLine, 0, c.shownMain, c.shownCompare);
  view.sizeText = c.sizeText;
  ExpectClientShows(main, view);
  ExpectClosesWithExitCode0(main);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StartupMissingFile,
    testing::Values(
        MissingCase{"MainFile", "nothing.bin", false, "b.bin", true, false, "-1 Hex ffffffff",
                    "", kOtherBytes},
        MissingCase{"ComparisonFile", "a.bin", false, "nothing.bin", false, true, "56 Hex 38",
                    kMainBytes, ""},
        MissingCase{"BothMainFirst", "nothing.bin", false, "none.bin", true, true,
                    "-1 Hex ffffffff", "", ""},
        MissingCase{"PromptCancelled", "a.bin", true, "", false, true, "56 Hex 38", kMainBytes,
                    ""},
        MissingCase{"PromptAcceptedEmpty", "a.bin", false, "", false, true, "56 Hex 38",
                    kMainBytes, ""},
        MissingCase{"EmptyCommandLine", "", false, "b.bin", true, false, "-1 Hex ffffffff", "",
                    kOtherBytes}),
    [](const testing::TestParamInfo<MissingCase>& info) { return std::string(info.param.name); });

// The command line names the main file with its first word, or with the
// whole quoted name when it begins with one, blanks and all, and is drawn
// whole as the header; the size text shows the main file's last offset.
struct CommandLineCase {
  const char* name;
  std::string fileName;
  long long fileSize;
  std::string headBytes;  // written at offset 0, the rest of the file is zeros
  std::string commandLine;
  std::string sizeText;
};

void PrintTo(const CommandLineCase& c, std::ostream* out) { *out << c.name; }

class StartupCommandLine : public ViewerTest,
                           public testing::WithParamInterface<CommandLineCase> {};

TEST_P(StartupCommandLine, NamesTheMainFileAndIsDrawnAsTheHeader) {
  const CommandLineCase& c = GetParam();
  ASSERT_TRUE(WriteSparseFile(folder_, c.fileName, c.fileSize, 0, c.headBytes));
  ASSERT_TRUE(WriteSparseFile(folder_, "same.bin", c.fileSize, 0, c.headBytes));
  HWND main = StartWithComparison(c.commandLine, "same.bin");
  ASSERT_NE(main, (HWND)NULL);

  std::string shown = c.headBytes;
  shown.resize((size_t)std::min<long long>(c.fileSize, 320), '\0');
  ExpectedView view = ViewOfFiles(c.commandLine, c.fileSize, shown, shown);
  view.sizeText = c.sizeText;
  ExpectClientShows(main, view);
  ExpectClosesWithExitCode0(main);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StartupCommandLine,
    testing::Values(
        CommandLineCase{"OneByte", "one.bin", 1, "A", "one.bin", "0 Hex 0"},
        CommandLineCase{"TwoHundredFiftySixBytes", "256.bin", 256,
                        Repeated("0123456789abcdef-ABCDEFGHIJKLMN ", 256), "256.bin",
                        "255 Hex ff"},
        CommandLineCase{"AMillionBytes", "big.bin", 1000000, "sparse from here on",
                        "big.bin", "999999 Hex f423f"},
        CommandLineCase{"QuotedName", "a.bin", 57, kMainBytes, "\"a.bin\"", "56 Hex 38"},
        CommandLineCase{"QuotedNameWithBlank", "a b.bin", 57, kMainBytes, "\"a b.bin\"",
                        "56 Hex 38"},
        CommandLineCase{"QuotedNameWithBlanksThenWords", "my rom 2.bin", 300,
                        "quoted, with blanks", "\"my rom 2.bin\" and \"more\" words",
                        "299 Hex 12b"},
        CommandLineCase{"SecondWordIgnored", "a.bin", 57, kMainBytes, "a.bin and more words",
                        "56 Hex 38"}),
    [](const testing::TestParamInfo<CommandLineCase>& info) {
      return std::string(info.param.name);
    });

// A file in a folder whose name holds a blank, opened as the file manager
// opens it: the program's path and the file's full path each quoted, and
// the working folder elsewhere. The folder lies at the root of drive C:,
// so that the header stays short enough to leave the size text in view.
TEST_F(Startup, OpensAFileInAFolderWithBlanksAsTheFileManagerNamesIt) {
  char folderName[64];
  snprintf(folderName, sizeof folderName, "C:\\My Files %lu", GetCurrentProcessId());
  const std::string folder = folderName;
  RemoveWorkFolder(folder);  // left over from a run that was cut short
  ASSERT_TRUE(CreateDirectoryA(folder.c_str(), NULL)) << folder;
  struct Cleanup {
    std::string folder;
    ~Cleanup() { RemoveWorkFolder(folder); }
  } cleanup{folder};
  ASSERT_TRUE(WriteFileBytes(folder, "rom.bin", kMainBytes));
  ASSERT_TRUE(WriteFileBytes(folder, "rom 2.bin", kOtherBytes));

  const std::string commandLine = "\"" + PathIn(folder, "rom.bin") + "\"";
  ASSERT_LE(commandLine.size(), 36u) << "the header would hide the size text";
  HWND main = StartWithComparison(commandLine, PathIn(folder, "rom 2.bin"));
  ASSERT_NE(main, (HWND)NULL);

  ExpectedView view = ViewOfFiles(commandLine, kMainBytes.size(), kMainBytes, kOtherBytes);
  view.sizeText = "56 Hex 38";
  ExpectClientShows(main, view);
  ExpectClosesWithExitCode0(main);
}

// A command line of 300 bytes: the header holds its first 255. The window
// is made wide enough to show 255 characters whole from x = 40, so that a
// 256th would be seen; that needs a screen wider than the usual one, which
// the test command gives this suite in a run of its own.
class WideScreen : public ViewerTest {};

TEST_F(WideScreen, HeaderHoldsTheFirst255BytesOfALongCommandLine) {
  const int windowWidth = kHeaderX + 6 * 256 + 80;
  if (GetSystemMetrics(SM_CXSCREEN) < windowWidth) {
    GTEST_SKIP() << "needs a screen at least " << windowWidth << " pixels wide";
  }
  Write("a.bin", kMainBytes);
  Write("b.bin", kMainBytes);
  const std::string commandLine = "a.bin " + Repeated("<header ruler 0123456789>", 294);
  ASSERT_EQ(commandLine.size(), 300u);
  HWND main = StartWithComparison(commandLine, "b.bin");
  ASSERT_NE(main, (HWND)NULL);

  ASSERT_TRUE(ResizeWindow(main, windowWidth, 400));
  RECT client = {};
  GetClientRect(main, &client);
  ASSERT_GE(client.right, kHeaderX + 6 * 256);
  ExpectedView view = ViewOfFiles(commandLine.substr(0, 255), kMainBytes.size(), kMainBytes,
                                  kMainBytes);
  view.sizeText = "56 Hex 38";
  ExpectClientShows(main, view);
  ExpectClosesWithExitCode0(main);
}

// 300 bytes typed into the prompt: the comparison path is their first 249.
// A file of exactly that name exists and equals the main file, so the right
// cut shows no difference, while any other cut names no file and brings
// the comparison file's message.
TEST_F(Startup, ComparisonPathHoldsTheFirst249TypedBytes) {
  const std::string name249 = Repeated("compare-name-", 245) + ".bin";
  ASSERT_EQ(name249.size(), 249u);
  Write("a.bin", kMainBytes);
  Write(name249, kMainBytes);
  const std::string typed = name249 + Repeated("-typed-beyond-the-limit", 51);

  HWND main = StartWithComparison("a.bin", typed);
  ASSERT_NE(main, (HWND)NULL);
  ExpectedView view = ViewOfFiles("a.bin", kMainBytes.size(), kMainBytes, kMainBytes);
  view.sizeText = "56 Hex 38";
  ExpectClientShows(main, view);
  ExpectClosesWithExitCode0(main);
}

}  // namespace
