// Files and input that a careless or hostile user can give the program:
// files that cannot be read, that vanish or shrink while shown, files at
// and beyond 2 GiB, long and odd command lines, and junk typed into the
// address dialog. In every case the user sees the right message and view,
// the window keeps answering, and the program still ends with exit code 0.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "driver/robustness.h"
#include "engine/texts.h"

namespace {

using namespace driver;
using namespace driver::robust;

const char kNoSize[] = "-1 Hex ffffffff";

// ---------------------------------------------------------------------------
// A main or comparison file that cannot be read at start-up: reported in a
// box without owner, then again, owned by the main window, at the next
// reload (the change of comparison file), unless it has become readable.

enum class FileKind {
  kNormal,
  kMissing,
  kFolder,      // a directory of that name
  kHeldOpen,    // another process holds it open, denying others reading
  kEmpty,
};

struct UnreadableCase {
  const char* name;
  FileKind main;
  FileKind compare;
  std::string sizeText;
  // After Page Down, the thumb at 100, Down and SB_LINEDOWN: 0 for an
  // empty span; 11 for the 30 lines, where SB_LINEDOWN shows line 30,
  // just past the end, as it does when the last line is whole.
  int64_t topLineAtEnd;
};

void PrintTo(const UnreadableCase& c, std::ostream* out) { *out << c.name; }

class FaultsUnreadableFile : public RobustnessTest,
                             public testing::WithParamInterface<UnreadableCase> {
 protected:
  void TearDown() override {
    for (HANDLE held : held_) CloseHandle(held);
    RobustnessTest::TearDown();
  }

  void Make(const std::string& name, FileKind kind, const std::string& bytes) {
    switch (kind) {
      case FileKind::kNormal:
        Write(name, bytes);
        break;
      case FileKind::kMissing:
        break;
      case FileKind::kFolder:
        ASSERT_TRUE(CreateDirectoryA(PathOf(name).c_str(), NULL));
        break;
      case FileKind::kHeldOpen: {
        Write(name, bytes);
        HANDLE held = OpenDenyingOthers(PathOf(name));
        ASSERT_NE(held, INVALID_HANDLE_VALUE);
        held_.push_back(held);
        // The share mode is enforced between processes of the prefix:
        // a second reader is refused here as it will be in the program.
        FILE* probe = std::fopen(PathOf(name).c_str(), "rb");
        EXPECT_EQ(probe, nullptr) << "Wine let a reader open a file held with share mode 0";
        if (probe != nullptr) std::fclose(probe);
        break;
      }
      case FileKind::kEmpty:
        Write(name, "");
        break;
    }
  }

  static FileImage ImageOf(FileKind kind, const std::string& bytes) {
    if (kind == FileKind::kNormal) return FileOf(bytes);
    if (kind == FileKind::kEmpty) return FileOf("");
    return Unopenable();
  }

  std::vector<HANDLE> held_;
};

TEST_P(FaultsUnreadableFile, IsReportedAtEveryLoadAndTheWindowGoesOn) {
  const UnreadableCase& c = GetParam();
  const std::string mainBytes = NumberedLines(30);
  std::string compareBytes = mainBytes;
  for (size_t i = 0; i < compareBytes.size(); i += 5) compareBytes[i] = '*';
  Make("a.bin", c.main, mainBytes);
  Make("b.bin", c.compare, compareBytes);
  ASSERT_FALSE(HasFatalFailure());

  Launch("a.bin");
  HWND prompt = Expect(WindowKind::kComparePrompt);
  ASSERT_NE(prompt, (HWND)NULL);
  ASSERT_TRUE(AnswerComparePrompt(prompt, "b.bin"));
  FileImage mainFile = ImageOf(c.main, mainBytes);
  FileImage compareFile = ImageOf(c.compare, compareBytes);
  if (!mainFile.opens) ExpectMessageBoxAndClose(kMainFileMissingText, NULL);
  if (!compareFile.opens) ExpectMessageBoxAndClose(kCompareFileMissingText, NULL);
  HWND main = Expect(WindowKind::kMainWindow);
  ASSERT_NE(main, (HWND)NULL);

  SpanBuffers buffers;
  buffers.Reload(0, mainFile, compareFile);
  ExpectViewShows(main, ViewOfBuffers(buffers, "a.bin", c.sizeText, 0, 0));
  EXPECT_TRUE(Responds(main));

  // The other process lets go: the next load reads the file.
  for (HANDLE held : held_) CloseHandle(held);
  held_.clear();
  if (c.main == FileKind::kHeldOpen) mainFile = FileOf(mainBytes);
  if (c.compare == FileKind::kHeldOpen) compareFile = FileOf(compareBytes);

  ChangeComparison(main, "b.bin");
  if (!mainFile.opens) ExpectMessageBoxAndClose(kMainFileMissingText, main);
  if (!compareFile.opens) ExpectMessageBoxAndClose(kCompareFileMissingText, main);
  buffers.Reload(0, mainFile, compareFile);
  ExpectViewShows(main, ViewOfBuffers(buffers, "a.bin", c.sizeText, 0, 0));

  // Moving to the end of what could be read: never a reload here.
  EXPECT_TRUE(SendAndWait(main, WM_KEYDOWN, VK_NEXT, 0));
  EXPECT_TRUE(SendAndWait(main, WM_VSCROLL, ThumbAt(100), 0));
  EXPECT_TRUE(SendAndWait(main, WM_KEYDOWN, VK_DOWN, 0));
  EXPECT_TRUE(SendAndWait(main, WM_VSCROLL, SB_LINEDOWN, 0));
  ExpectViewShows(main, ViewOfBuffers(buffers, "a.bin", c.sizeText, c.topLineAtEnd, 0));
  ExpectClosesWithExitCode0(main);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FaultsUnreadableFile,
    testing::Values(
        UnreadableCase{"MainMissing", FileKind::kMissing, FileKind::kNormal, kNoSize, 0},
        // The size query finds a folder but gives it no size.
        UnreadableCase{"MainIsAFolder", FileKind::kFolder, FileKind::kNormal, kNoSize, 0},
        // The size query does not open the file, so it finds the size.
        UnreadableCase{"MainHeldOpen", FileKind::kHeldOpen, FileKind::kNormal, "479 Hex 1df",
                       11},
        UnreadableCase{"MainEmpty", FileKind::kEmpty, FileKind::kNormal, kNoSize, 0},
        UnreadableCase{"ComparisonMissing", FileKind::kNormal, FileKind::kMissing,
                       "479 Hex 1df", 11},
        UnreadableCase{"ComparisonIsAFolder", FileKind::kNormal, FileKind::kFolder,
                       "479 Hex 1df", 11},
        UnreadableCase{"ComparisonHeldOpen", FileKind::kNormal, FileKind::kHeldOpen,
                       "479 Hex 1df", 11},
        UnreadableCase{"ComparisonEmpty", FileKind::kNormal, FileKind::kEmpty, "479 Hex 1df",
                       11}),
    [](const testing::TestParamInfo<UnreadableCase>& info) {
      return std::string(info.param.name);
    });

// ---------------------------------------------------------------------------
// The main file goes away while the window shows it (deleted, or held open
// by another process): the reload at the next span edge reports it, owned
// by the main window, and the view goes on over the bytes it already had.

const int64_t kLongFileLines = 12500;  // 200,000 bytes

class FaultsFileGoneWhileShown : public RobustnessTest,
                                 public testing::WithParamInterface<bool /*deleted*/> {};

TEST_P(FaultsFileGoneWhileShown, ReloadReportsItAndTheViewKeepsThePreviousBytes) {
  const bool deleted = GetParam();
  const std::string bytes = NumberedLines(kLongFileLines);
  Write("a.bin", bytes);
  Write("b.bin", bytes);
  HWND main = StartWithComparison("a.bin", "b.bin");
  ASSERT_NE(main, (HWND)NULL);
  const std::string sizeText = "199999 Hex 30d3f";
  SpanBuffers buffers;
  buffers.Reload(0, FileOf(bytes), FileOf(bytes));
  ExpectViewShows(main, ViewOfBuffers(buffers, "a.bin", sizeText, 0, 0));

  // The thumb at 64 shows line 8,000 without a reload.
  ASSERT_TRUE(SendAndWait(main, WM_VSCROLL, ThumbAt(64), 0));
  ExpectViewShows(main, ViewOfBuffers(buffers, "a.bin", sizeText, 8000, 0));

  HANDLE held = INVALID_HANDLE_VALUE;
  if (deleted) {
    ASSERT_TRUE(DeleteFileIn(folder_, "a.bin"));
  } else {
    held = OpenDenyingOthers(PathOf("a.bin"));
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
  }

  // Down to line 8,120, all inside the span: each press is answered at
  // once, which it could not be if it had shown a message.
  for (int press = 0; press < 120; ++press) {
    ASSERT_TRUE(SendAndWait(main, WM_KEYDOWN, VK_DOWN, 0)) << "press " << press;
  }
  // The next press reaches the span's edge: the spans are read from line
  // 8,120 and at once again from line 0, and the main file fails both
  // times, each time with a message owned by the main window.
  PostMessageA(main, WM_KEYDOWN, VK_DOWN, 0);
  ExpectMessageBoxAndClose(kMainFileMissingText, main);
  ExpectMessageBoxAndClose(kMainFileMissingText, main);
  buffers.Reload(8120, Unopenable(), FileOf(bytes));
  buffers.Reload(0, Unopenable(), FileOf(bytes));
  ExpectViewShows(main, ViewOfBuffers(buffers, "a.bin", sizeText, 8121, 0));
  EXPECT_TRUE(Responds(main));

  if (!deleted) {
    // Let go: the two reloads of the next press read the file again.
    CloseHandle(held);
    EXPECT_TRUE(SendAndWait(main, WM_KEYDOWN, VK_DOWN, 0)) << "a reload failed after release";
    buffers.Reload(8120, FileOf(bytes), FileOf(bytes));
    buffers.Reload(0, FileOf(bytes), FileOf(bytes));
    ExpectViewShows(main, ViewOfBuffers(buffers, "a.bin", sizeText, 8122, 0));
  }
  ExpectClosesWithExitCode0(main);
}

INSTANTIATE_TEST_SUITE_P(Cases, FaultsFileGoneWhileShown, testing::Values(true, false),
                         [](const testing::TestParamInfo<bool>& info) {
                           return std::string(info.param ? "Deleted" : "HeldOpen");
                         });

// ---------------------------------------------------------------------------
// The main file shrinks from 200,000 to 1,000 bytes while it is shown (it
// is also the comparison file). The size queried at start-up still sends
// the thumb and Page Down past the new end, where the loads find nothing:
// the view then stays on the span's first line, never above it, showing
// the bytes the buffers still hold.

class Faults : public RobustnessTest {};

TEST_F(Faults, MainFileThatShrinksKeepsTheViewInsideTheSpan) {
  const std::string bytes = NumberedLines(kLongFileLines);
  Write("a.bin", bytes);
  HWND main = StartWithComparison("a.bin", "a.bin");
  ASSERT_NE(main, (HWND)NULL);
  const std::string sizeText = "199999 Hex 30d3f";
  SpanBuffers buffers;
  buffers.Reload(0, FileOf(bytes), FileOf(bytes));
  ExpectViewShows(main, ViewOfBuffers(buffers, "a.bin", sizeText, 0, 0));

  const FileImage shrunk = FileOf(bytes.substr(0, 1000));
  Write("a.bin", bytes.substr(0, 1000));

  struct Step {
    const char* what;
    UINT message;
    WPARAM wParam;
    int64_t reloadFrom;  // -1: no reload
    int64_t topLine, spanStart;
  };
  const Step steps[] = {
      // Line 10,000: the spans from 9,960 find nothing; the end test would
      // put the view at 9,941, above the span.
      {"thumb at 80", WM_VSCROLL, ThumbAt(80), 9960, 9960, 9960},
      // The span check moves the spans back to 1,840, where there is
      // nothing either; Page Down's end would be 1,821.
      {"Page Down", WM_KEYDOWN, VK_NEXT, 1840, 1840, 1840},
      // Back to line 0, where the 1,000 bytes are: Page Down ends at
      // their last line less 19.
      {"Page Down again", WM_KEYDOWN, VK_NEXT, 0, 43, 0},
      {"thumb at 100", WM_VSCROLL, ThumbAt(100), 12460, 12460, 12460},
      {"Page Up", WM_KEYDOWN, VK_PRIOR, 4340, 12440, 4340},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    ASSERT_TRUE(SendAndWait(main, step.message, step.wParam, 0));
    if (step.reloadFrom >= 0) buffers.Reload(step.reloadFrom, shrunk, shrunk);
    ExpectViewShows(main,
                      ViewOfBuffers(buffers, "a.bin", sizeText, step.topLine, step.spanStart));
  }
  EXPECT_TRUE(Responds(main));
  ExpectClosesWithExitCode0(main);
}

// ---------------------------------------------------------------------------
// Files of 2 GiB less one byte and of 3 GiB: the program shows the first
// 2 GiB of either, up to offset 0x7fffffff, and never reads past it.

const int64_t kTwoGiB = INT64_C(2147483648);
const int64_t kLastLine = kTwoGiB / 16 - 1;  // 134,217,727, at 0x7ffffff0

struct HugeCase {
  const char* name;
  int64_t size;
};

void PrintTo(const HugeCase& c, std::ostream* out) { *out << c.name; }

class FaultsHugeFile : public RobustnessTest, public testing::WithParamInterface<HugeCase> {};

TEST_P(FaultsHugeFile, ShowsItsFirst2GiBUpToTheLastLine) {
  const int64_t size = GetParam().size;
  // The first 256 lines, the last 16 lines below 2 GiB, and behind them
  // (in the larger file) lines that must never be shown.
  std::vector<Piece> pieces = {{0, NumberedLines(256)}};
  std::string tail;
  for (int64_t line = kLastLine - 15; line <= kLastLine; ++line) tail += NumberedLine(line);
  tail.resize((size_t)std::min<int64_t>(tail.size(), size - (kLastLine - 15) * 16));
  pieces.push_back({(kLastLine - 15) * 16, tail});
  if (size > kTwoGiB) pieces.push_back({kTwoGiB, Repeated("beyond the limit", 16 * 40)});
  ASSERT_TRUE(WriteSparsePieces(PathOf("big.bin"), size, pieces));

  FileImage file;
  file.size = size;
  file.byteAt = [pieces](int64_t offset) -> unsigned char {
    for (const Piece& piece : pieces) {
      if (offset >= piece.offset && offset < piece.offset + (int64_t)piece.bytes.size()) {
        return (unsigned char)piece.bytes[(size_t)(offset - piece.offset)];
      }
    }
    return 0;
  };

  HWND main = StartWithComparison("big.bin", "big.bin");
  ASSERT_NE(main, (HWND)NULL);
  const std::string sizeText = "2147483646 Hex 7ffffffe";
  SpanBuffers buffers;
  buffers.Reload(0, file, file);
  ExpectViewShows(main, ViewOfBuffers(buffers, "big.bin", sizeText, 0, 0));

  // The thumb at 100 selects the last line; the spans start 40 lines
  // above it and the view ends with it.
  ASSERT_TRUE(SendAndWait(main, WM_VSCROLL, ThumbAt(100), 0));
  buffers.Reload(kLastLine - 40, file, file);
  ExpectViewShows(main,
                    ViewOfBuffers(buffers, "big.bin", sizeText, kLastLine - 19, kLastLine - 40));

  // The jump to the last address puts the last line first; the rows below
  // it show what the buffers hold beyond the span.
  JumpTo(main, "7fffffff");
  buffers.Reload(kLastLine - 160, file, file);
  ExpectViewShows(main,
                    ViewOfBuffers(buffers, "big.bin", sizeText, kLastLine, kLastLine - 160));

  // Past the size: refused, and the dialog stays until cancelled.
  HWND dialog = OpenAddressDialog(main);
  ASSERT_NE(dialog, (HWND)NULL);
  EXPECT_FALSE(SubmitAddress(dialog, "80000000"));
  PressDialogButton(dialog, IDCANCEL);
  ASSERT_TRUE(WaitForWindowGone(dialog));

  // Page Down goes back to the end position. SB_LINEDOWN may then show one
  // line more when the span's bytes are whole lines: only in the larger
  // file, and that line (at 0x80000000) shows stale bytes of the buffer,
  // not the file's bytes beyond 2 GiB.
  ASSERT_TRUE(SendAndWait(main, WM_KEYDOWN, VK_NEXT, 0));
  ASSERT_TRUE(SendAndWait(main, WM_VSCROLL, SB_LINEDOWN, 0));
  const int64_t top = size > kTwoGiB ? kLastLine - 18 : kLastLine - 19;
  ExpectViewShows(main, ViewOfBuffers(buffers, "big.bin", sizeText, top, kLastLine - 160));

  // And back to the top with the thumb.
  ASSERT_TRUE(SendAndWait(main, WM_VSCROLL, ThumbAt(0), 0));
  buffers.Reload(0, file, file);
  ExpectViewShows(main, ViewOfBuffers(buffers, "big.bin", sizeText, 0, 0));
  EXPECT_TRUE(Responds(main));
  ExpectClosesWithExitCode0(main);
}

INSTANTIATE_TEST_SUITE_P(Cases, FaultsHugeFile,
                         testing::Values(HugeCase{"TwoGiBLessOne", kTwoGiB - 1},
                                         HugeCase{"ThreeGiB", 3 * kTwoGiB / 2}),
                         [](const testing::TestParamInfo<HugeCase>& info) {
                           return std::string(info.param.name);
                         });

// ---------------------------------------------------------------------------
// Command lines: long ones are cut to 255 bytes for the header, and the
// path (the first word, or a quoted name up to its closing quote) to 255
// bytes; a path that begins with a quote names the file without its first
// and its last byte.

struct CommandLineCase {
  const char* name;
  std::string commandLine;
  std::string shownFile;  // the file the first word names, "" for none
};

// 125 times ".\" and then a.bin: a path of exactly 255 bytes that names
// a.bin, so that a path cut one byte shorter or longer names nothing.
const std::string kPath255 = Repeated(".\\", 250) + "a.bin";
// A quoted name of 259 bytes with a blank: the path is its first 255,
// "\"", 123 times ".\" and "my file.", so the name is "my file".
const std::string kQuoted259 = "\"" + Repeated(".\\", 246) + "my file.bin\"";

void PrintTo(const CommandLineCase& c, std::ostream* out) { *out << c.name; }

class FaultsCommandLine : public RobustnessTest,
                          public testing::WithParamInterface<CommandLineCase> {};

TEST_P(FaultsCommandLine, IsCutOrReadByThePathRuleWithoutHarm) {
  const CommandLineCase& c = GetParam();
  const std::string files[] = {"a.bin", "a.bi", "m", "my file.bin", "my file"};
  const int fileCount = 5;
  std::string contents[fileCount];
  for (int i = 0; i < fileCount; ++i) {
    contents[i] = NumberedLines(20 + 10 * i);
    contents[i][0] = (char)('A' + i);
    Write(files[i], contents[i]);
  }
  Launch(c.commandLine);
  HWND prompt = Expect(WindowKind::kComparePrompt);
  ASSERT_NE(prompt, (HWND)NULL);
  ASSERT_TRUE(AnswerComparePrompt(prompt, "a.bin"));
  FileImage mainFile = Unopenable();
  std::string sizeText = kNoSize;
  for (int i = 0; i < fileCount; ++i) {
    if (c.shownFile != files[i]) continue;
    mainFile = FileOf(contents[i]);
    sizeText = SizeText((long long)contents[i].size());
  }
  if (!mainFile.opens) ExpectMessageBoxAndClose(kMainFileMissingText, NULL);
  HWND main = Expect(WindowKind::kMainWindow);
  ASSERT_NE(main, (HWND)NULL);

  // The header is seen as far as the window is wide; its cut at 255 bytes
  // is the wide-screen start-up test's.
  SpanBuffers buffers;
  buffers.Reload(0, mainFile, FileOf(contents[0]));
  const std::string header = c.commandLine.substr(0, 255);
  ExpectClientShows(main, ViewOfBuffers(buffers, header, sizeText, 0, 0));
  EXPECT_TRUE(Responds(main));
  ExpectClosesWithExitCode0(main);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FaultsCommandLine,
    testing::Values(CommandLineCase{"Path255", kPath255, "a.bin"},
                    CommandLineCase{"Path256", kPath255 + "z", "a.bin"},
                    CommandLineCase{"Path300", kPath255 + Repeated("z", 45), "a.bin"},
                    CommandLineCase{"Path255ThenWords300",
                                    kPath255 + " " + Repeated("more words ", 44), "a.bin"},
                    CommandLineCase{"LoneDoubleQuote", "\"", ""},
                    CommandLineCase{"QuoteNotClosed", "\"a.bin", "a.bi"},
                    CommandLineCase{"QuotedPathWithBlank", "\"my file.bin\"", "my file.bin"},
                    CommandLineCase{"QuotedPathWithBlankThenWords",
                                    "\"my file.bin\" more \"words\"", "my file.bin"},
                    // Without a closing quote, the first word: "my, which
                    // without its first and last byte names m.
                    CommandLineCase{"QuoteNotClosedWithBlank", "\"my file.bin", "m"},
                    CommandLineCase{"QuotedPath259", kQuoted259, "my file"},
                    CommandLineCase{"TabEndsTheWord", "a.bin\tand more", "a.bin"}),
    [](const testing::TestParamInfo<CommandLineCase>& info) {
      return std::string(info.param.name);
    });

// ---------------------------------------------------------------------------
// Entries of the address dialog, in a 512 MiB file (size 0x20000000): the
// first eight bytes are read as "%x" reads them; an address above the size
// is refused and the dialog stays; an entry without digits stands for the
// last value read. Each accepted entry is seen in the first row's address.

struct AddressStep {
  const char* typed;  // nullptr: press Down in the main window instead
  bool accepted;
  int64_t topLine;  // the view after an accepted entry or a press
};

TEST_F(Faults, AddressEntriesAreAcceptedOrRefusedByTheAddressRules) {
  const int64_t size = 0x20000000;
  ASSERT_TRUE(WriteSparsePieces(PathOf("z.bin"), size, {}));
  HWND main = StartWithComparison("z.bin", "z.bin");
  ASSERT_NE(main, (HWND)NULL);
  const std::string sizeText = "536870911 Hex 1fffffff";
  const SpanBuffers zeros;
  ExpectViewShows(main, ViewOfBuffers(zeros, "z.bin", sizeText, 0, 0));

  const AddressStep steps[] = {
      {"123456789", true, 0x1234567},  // read as its first eight digits
      {"-10", false, 0},               // 0xfffffff0
      {"zz", false, 0},                // no digits: 0xfffffff0 again
      {"%n%s%n%s", false, 0},
      {"%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%", false, 0},
      {"fffffffff", false, 0},  // ffffffff
      {"20000001", false, 0},   // the size and one
      {"+100", true, 0x10},
      {"0X1f", true, 1},
      {nullptr, false, 2},
      {"zz", true, 1},  // 0x1f once more
      {nullptr, false, 2},
      {"%n%s", true, 1},
      {"000001000", true, 0x10},  // 00000100
      {"  1f", true, 1},
      {nullptr, false, 2},
      {"0x", true, 0},
      {"0x7fffffff", true, 0x7ffff},  // 0x7fffff
      {"20000000", true, 0x2000000},  // the size itself
      {"-0", true, 0},
  };
  HWND dialog = NULL;
  for (const AddressStep& step : steps) {
    SCOPED_TRACE(step.typed != nullptr ? step.typed : "Down");
    if (step.typed == nullptr) {
      ASSERT_EQ(dialog, (HWND)NULL);
      ASSERT_TRUE(SendAndWait(main, WM_KEYDOWN, VK_DOWN, 0));
    } else {
      if (dialog == NULL) dialog = OpenAddressDialog(main);
      ASSERT_NE(dialog, (HWND)NULL);
      ASSERT_EQ(SubmitAddress(dialog, step.typed), step.accepted);
      if (!step.accepted) continue;
      ASSERT_TRUE(WaitForWindowGone(dialog));
      dialog = NULL;
    }
    ExpectViewShows(main, ViewOfBuffers(zeros, "z.bin", sizeText, step.topLine, step.topLine));
  }

  // 300 bytes of format directives typed into the comparison prompt: no
  // such file, reported once, owned by the main window.
  ChangeComparison(main, Repeated("%s%n%x", 300));
  ExpectMessageBoxAndClose(kCompareFileMissingText, main);
  ExpectViewShows(main, ViewOfBuffers(zeros, "z.bin", sizeText, 0, 0));
  EXPECT_TRUE(Responds(main));
  ExpectClosesWithExitCode0(main);
}

}  // namespace
