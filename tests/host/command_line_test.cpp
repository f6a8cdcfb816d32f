// The command line as start-up reads it: the main file's path (a quoted
// name whole, even with blanks inside; otherwise the first word) and the
// header text, each cut to 255 bytes; and a quoted name with blanks read
// this way opens its file and gives its size.
#include <string.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "../../engine/command_line.h"
#include "test_support.h"

namespace {

// `count` bytes of `pattern` repeated.
std::string Repeated(const std::string& pattern, size_t count) {
  std::string text;
  while (text.size() < count) text += pattern;
  text.resize(count);
  return text;
}

// What the path field held before, so that a field left alone shows.
const char kEarlierPath[] = "earlier";

struct CommandLineCase {
  const char* name;
  std::string commandLine;
  std::string mainPath;
};

void PrintTo(const CommandLineCase& c, std::ostream* out) { *out << c.name; }

class CommandLine : public testing::TestWithParam<CommandLineCase> {
 protected:
  void SetUp() override { test::ResetViewer(); }
};

TEST_P(CommandLine, GivesTheMainPathAndTheHeader) {
  const CommandLineCase& c = GetParam();
  test::SetPath(viewerState.mainPath, kEarlierPath);
  memset(viewerState.headerText, 'h', sizeof viewerState.headerText);
  // A copy of exactly its own size, so that a read past its NUL is caught
  // by the address sanitizer.
  std::vector<char> text(c.commandLine.begin(), c.commandLine.end());
  text.push_back('\0');

  TakeCommandLine(text.data());

  EXPECT_EQ(std::string(viewerState.mainPath), c.mainPath);
  EXPECT_EQ(std::string(viewerState.headerText), c.commandLine.substr(0, 255));
}

// 125 times "./" and then a.bin: exactly 255 bytes.
const std::string kPath255 = Repeated("./", 250) + "a.bin";
// A quoted name of 300 bytes with blanks: the path is its first 255 bytes,
// the opening quote and 254 more.
const std::string kQuoted300 = "\"" + Repeated("my files/", 298) + "\"";

INSTANTIATE_TEST_SUITE_P(
    Cases, CommandLine,
    testing::Values(
        CommandLineCase{"Empty", "", kEarlierPath},
        CommandLineCase{"OnlyBlanks", " \t\r\n\v\f", kEarlierPath},
        CommandLineCase{"OneWord", "a.bin", "a.bin"},
        CommandLineCase{"SecondWordIgnored", "a.bin and more", "a.bin"},
        CommandLineCase{"TabEndsTheWord", "a\tb", "a"},
        CommandLineCase{"LineFeedEndsTheWord", "a\nb", "a"},
        CommandLineCase{"VerticalTabEndsTheWord", "a\vb", "a"},
        CommandLineCase{"FormFeedEndsTheWord", "a\fb", "a"},
        CommandLineCase{"CarriageReturnEndsTheWord", "a\rb", "a"},
        CommandLineCase{"LeadingBreaksSkipped", " \t\r\n a.bin b", "a.bin"},
        CommandLineCase{"Word255", kPath255, kPath255},
        CommandLineCase{"Word300Cut", kPath255 + Repeated("z", 45), kPath255},
        CommandLineCase{"QuotedName", "\"a.bin\"", "\"a.bin\""},
        CommandLineCase{"QuotedNameWithBlank", "\"my file.bin\"", "\"my file.bin\""},
        CommandLineCase{"QuotedNameWithBlanksThenWords",
                        "\"C:\\My Files\\rom 1.bin\" more \"words\"",
                        "\"C:\\My Files\\rom 1.bin\""},
        CommandLineCase{"QuotedNameWithTab", "\"a\tb\" c", "\"a\tb\""},
        CommandLineCase{"BlanksBeforeTheQuote", "  \t\"my file.bin\" x", "\"my file.bin\""},
        // Up to the second quote, even when a word goes on after it.
        CommandLineCase{"WordGoesOnAfterTheClosingQuote", "\"a b\"c d", "\"a b\""},
        CommandLineCase{"EmptyQuotes", "\"\" a.bin", "\"\""},
        // A quote that opens nothing: the first word, as for any word.
        CommandLineCase{"LoneQuote", "\"", "\""},
        CommandLineCase{"QuoteNotClosed", "\"abc", "\"abc"},
        CommandLineCase{"QuoteNotClosedWithBlank", "\"a b", "\"a"},
        CommandLineCase{"QuoteInsideAWord", "a\"b c\"", "a\"b"},
        CommandLineCase{"Quoted300Cut", kQuoted300, kQuoted300.substr(0, 255)},
        CommandLineCase{"Quoted300CutThenWords", kQuoted300 + " more", kQuoted300.substr(0, 255)},
        CommandLineCase{"QuoteClosedAtByte255", "\"" + Repeated("q r", 253) + "\" tail",
                        "\"" + Repeated("q r", 253) + "\""},
        CommandLineCase{"QuoteClosedAtByte256", "\"" + Repeated("q r", 254) + "\" tail",
                        "\"" + Repeated("q r", 254)},
        // Shift-JIS bytes are bytes like any other: 表 (95 5C) and ソ (83 5C).
        CommandLineCase{"ShiftJisNameWithBlank", "\"\x95\x5c \x83\x5c.bin\" x",
                        "\"\x95\x5c \x83\x5c.bin\""}),
    [](const testing::TestParamInfo<CommandLineCase>& info) {
      return std::string(info.param.name);
    });

// A file named with blanks in a folder named with blanks, given quoted and
// followed by further words, as a file manager passes it: its size is found
// and both loads read it, with no message.
TEST(CommandLineOpens, AQuotedNameWithBlanksInAFolderWithBlanks) {
  test::ResetViewer();
  test::TempDir dir;
  const std::string folder = dir.Path("My Files");
  ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
  const std::string path =
      dir.Write("My Files/rom image.bin", test::PatternBytes(0, 1000));
  test::SetPath(viewerState.comparePath, path);
  const std::string commandLine = "\"" + path + "\" /and more";

  TakeCommandLine(commandLine.c_str());
  QueryMainFileSize();
  ReloadSpans(0);

  EXPECT_EQ(viewerState.fileSize, 1000);
  EXPECT_EQ(viewerState.spanBytes, 1000);
  EXPECT_EQ(std::vector<BYTE>(viewerState.mainBuffer, viewerState.mainBuffer + 1000),
            test::PatternBytes(0, 1000));
  EXPECT_TRUE(host::messageBoxes.empty()) << host::messageBoxes[0].text;
  EXPECT_EQ(std::string(viewerState.headerText), commandLine);
}

}  // namespace
