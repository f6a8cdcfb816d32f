// The unpacked release program, started the ways a Windows user starts it,
// on the sample files copied into a folder whose name holds a blank:
//   - typed at a command prompt in that folder: dumpview.exe sample.bin;
//   - the file dropped onto dumpview.exe (or opened with it from the file
//     manager): Windows passes the full path, quoted since it holds a blank.
// Each time the prompt gets the comparison file, and the window must show
// the main file's bytes with the differing ones in green, with no message
// box on the way.
//
//   release_check.exe --viewer=PATH --samples=FOLDER [GoogleTest flags]
// FOLDER holds sample.bin and sample-changed.bin.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "driver/viewer_test.h"

namespace {

std::string& SamplesFolder() {
  static std::string folder;
  return folder;
}

std::string ReadSample(const std::string& name) {
  std::ifstream in(driver::PathIn(SamplesFolder(), name), std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

struct StartCase {
  const char* how;
  bool fullQuotedPath;  // the command line is "<folder>\sample.bin", else sample.bin
  bool fullComparePath; // the prompt gets the full path, else sample-changed.bin
};

const StartCase kStartCases[] = {
    {"TypedAtACommandPromptInTheFilesFolder", false, false},
    {"DroppedOntoTheProgramFromAFolderWithABlank", true, true},
};

class ReleaseProgram : public driver::ViewerTest,
                       public testing::WithParamInterface<StartCase> {};

TEST_P(ReleaseProgram, OpensTheSampleAndShowsItsDifferences) {
  const StartCase& c = GetParam();
  const std::string mainBytes = ReadSample("sample.bin");
  const std::string changedBytes = ReadSample("sample-changed.bin");
  ASSERT_FALSE(mainBytes.empty()) << "no sample.bin in " << SamplesFolder();
  ASSERT_FALSE(changedBytes.empty()) << "no sample-changed.bin in " << SamplesFolder();
  ASSERT_NE(mainBytes, changedBytes.substr(0, mainBytes.size()));

  const std::string files = PathOf("My Files");
  ASSERT_TRUE(CreateDirectoryA(files.c_str(), NULL)) << "cannot make " << files;
  ASSERT_TRUE(driver::WriteFileBytes(files, "sample.bin", mainBytes));
  ASSERT_TRUE(driver::WriteFileBytes(files, "sample-changed.bin", changedBytes));

  const std::string commandLine =
      c.fullQuotedPath ? "\"" + driver::PathIn(files, "sample.bin") + "\"" : "sample.bin";
  const std::string comparison =
      c.fullComparePath ? driver::PathIn(files, "sample-changed.bin") : "sample-changed.bin";
  // A dropped file's program starts in a folder of Windows' choosing, not
  // the file's: here the program's own.
  const std::string programFolder = driver::ViewerPath().substr(
      0, driver::ViewerPath().find_last_of('\\'));
  std::string error;
  ASSERT_TRUE(driver::LaunchViewer(&viewer_, commandLine,
                                   c.fullQuotedPath ? programFolder : files, &error))
      << error;
  seen_.clear();

  HWND prompt = Expect(driver::WindowKind::kComparePrompt);
  ASSERT_NE(prompt, (HWND)NULL);
  ASSERT_TRUE(driver::AnswerComparePrompt(prompt, comparison))
      << "the comparison prompt did not close on OK";
  // A file that cannot be opened would show its message box here.
  HWND main = Expect(driver::WindowKind::kMainWindow);
  ASSERT_NE(main, (HWND)NULL) << "command line: " << commandLine;

  // The header (command line over the size text) and the addresses and hex
  // cells of the 20 rows; the character column holds Shift-JIS text that
  // the driver's plain-row picture does not spell.
  const driver::ExpectedView view =
      driver::ViewOfFiles(commandLine, (long long)mainBytes.size(), mainBytes, changedBytes);
  RECT client = {};
  GetClientRect(main, &client);
  const driver::Image expected = driver::PictureOfView(client.right, client.bottom, view);
  const RECT header = {0, 0, client.right, driver::kFirstRowY};
  const RECT rows = {0, driver::kFirstRowY, driver::kCharColumnX,
                     driver::kFirstRowY + driver::kRows * driver::kRowHeight};
  ExpectClientMatches(main, expected, &header, "the header line");
  ExpectClientMatches(main, expected, &rows, "the rows' addresses and hex cells");
  ExpectClosesWithExitCode0(main);
}

INSTANTIATE_TEST_SUITE_P(Started, ReleaseProgram, testing::ValuesIn(kStartCases),
                         [](const testing::TestParamInfo<StartCase>& info) {
                           return std::string(info.param.how);
                         });

}  // namespace

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  static const char kViewerFlag[] = "--viewer=";
  static const char kSamplesFlag[] = "--samples=";
  for (int i = 1; i < argc; ++i) {
    if (std::strncmp(argv[i], kViewerFlag, sizeof kViewerFlag - 1) == 0) {
      driver::SetViewerPath(argv[i] + sizeof kViewerFlag - 1);
    } else if (std::strncmp(argv[i], kSamplesFlag, sizeof kSamplesFlag - 1) == 0) {
      SamplesFolder() = driver::WindowsPathOf(argv[i] + sizeof kSamplesFlag - 1);
    } else {
      std::fprintf(stderr, "release_check: unknown argument %s\n", argv[i]);
      return 2;
    }
  }
  if (driver::ViewerPath().empty() || SamplesFolder().empty()) {
    std::fprintf(stderr, "release_check: --viewer=PATH and --samples=FOLDER are required\n");
    return 2;
  }
  return RUN_ALL_TESTS();
}
