// F6 and Shift+F6 in the real window: the next and the previous line that
// holds a difference comes to the top, as the address dialog's jump puts
// a line there, and the thumb stays. The lines are checked on the screen
// and against the runs that dumpdiff.exe of the same build lists for the
// same pair. None left beeps and leaves the screen as it was; Esc cancels
// a long search over a 2 GiB pair.
#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "driver/moving_view_test.h"
#include "driver/real_input.h"

namespace {

using namespace driver;

// dumpdiff.exe of the same build: <build>\dumpdiff\dumpdiff.exe beside
// <build>\dumpview.exe.
std::string DumpdiffPath() {
  const std::string& viewer = ViewerPath();
  return viewer.substr(0, viewer.find_last_of('\\') + 1) + "dumpdiff\\dumpdiff.exe";
}

// Runs a console program in `folder` and returns what it wrote to its
// standard output; *exitCode gets its exit code. False when it cannot be
// started or does not end within the bound.
bool RunForOutput(const std::string& commandLine, const std::string& folder, std::string* output,
                  DWORD* exitCode) {
  SECURITY_ATTRIBUTES inherit = {sizeof inherit, NULL, TRUE};
  HANDLE readEnd = NULL, writeEnd = NULL;
  if (!CreatePipe(&readEnd, &writeEnd, &inherit, 0)) return false;
  SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
  STARTUPINFOA startup = {};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdOutput = writeEnd;
  startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
  startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  PROCESS_INFORMATION process = {};
  std::vector<char> line(commandLine.begin(), commandLine.end());
  line.push_back('\0');
  const BOOL started = CreateProcessA(NULL, line.data(), NULL, NULL, TRUE, 0, NULL,
                                      folder.c_str(), &startup, &process);
  CloseHandle(writeEnd);
  if (!started) {
    CloseHandle(readEnd);
    return false;
  }
  char buffer[4096];
  DWORD got = 0;
  while (ReadFile(readEnd, buffer, sizeof buffer, &got, NULL) && got > 0) output->append(buffer, got);
  CloseHandle(readEnd);
  const bool ended = WaitForSingleObject(process.hProcess, kExitTimeoutMs) == WAIT_OBJECT_0;
  GetExitCodeProcess(process.hProcess, exitCode);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return ended;
}

// The lines that hold a differing byte, from dumpdiff's runs
// ("START-END COUNT", hexadecimal offsets), in file order.
std::vector<int64_t> LinesOfRuns(const std::string& listing) {
  std::set<int64_t> lines;
  size_t at = 0;
  while (at < listing.size()) {
    size_t end = listing.find('\n', at);
    if (end == std::string::npos) end = listing.size();
    const std::string row = listing.substr(at, end - at);
    unsigned long long first = 0, last = 0, count = 0;
    if (std::sscanf(row.c_str(), "%llx-%llx %llu", &first, &last, &count) == 3) {
      for (unsigned long long line = first / 16; line <= last / 16; ++line) lines.insert((int64_t)line);
    }
    at = end + 1;
  }
  return std::vector<int64_t>(lines.begin(), lines.end());
}

class Differences : public MovingViewTest {};

const int kPairLines = 30000;  // past the first span's 8,193 lines

TEST_F(Differences, F6AndShiftF6StepThroughTheLinesThatDumpdiffLists) {
  const std::string main = NumberedLines(kPairLines);
  std::string other = main;
  // A byte on line 2; a run across the edge of lines 8,000 and 8,001;
  // a byte past the first span; two bytes apart on one line; and one on
  // the last line that can stand at the top with 19 lines below it.
  for (int64_t offset : {37LL, 8000 * 16 + 15LL, 8001 * 16LL, 8001 * 16 + 1LL, 8200 * 16 + 7LL,
                         20000 * 16 + 3LL, 20000 * 16 + 9LL, 29980 * 16 + 15LL}) {
    other[(size_t)offset] = '*';
  }
  Write("a.bin", main);
  Write("b.bin", other);

  std::string listing;
  DWORD exitCode = 99;
  ASSERT_TRUE(RunForOutput("\"" + DumpdiffPath() + "\" a.bin b.bin", folder_, &listing, &exitCode))
      << "cannot run " << DumpdiffPath();
  EXPECT_EQ(exitCode, 1u) << "dumpdiff: the files differ";
  const std::vector<int64_t> lines = LinesOfRuns(listing);
  ASSERT_EQ(lines, (std::vector<int64_t>{2, 8000, 8001, 8200, 20000, 29980})) << listing;

  ASSERT_NE(OpenFiles(WholeFile("a.bin", main), WholeFile("b.bin", other)), (HWND)NULL);
  for (int64_t line : lines) {
    Send(WM_KEYDOWN, VK_F6);
    ExpectRowsAt(line, "F6 to line " + std::to_string(line));
    ASSERT_FALSE(HasFailure());
    int green = 0;
    for (bool differs : moves_.back().rows[0].differs) green += differs;
    EXPECT_GT(green, 0) << "the top row holds a green cell";
  }
  Send(WM_KEYDOWN, VK_F6);
  ExpectUnmoved("F6 after the last difference");
  ExpectThumbAt(0, "the thumb stays, as after a jump");

  // Shift+F6 as a user presses it: the program reads Shift's state.
  ASSERT_TRUE(BringToForeground(main_)) << "Shift+F6 needs the keyboard";
  for (size_t k = lines.size() - 1; k-- > 0;) {
    TapKey(VK_F6, VK_SHIFT);
    ExpectRowsAt(lines[k], "Shift+F6 to line " + std::to_string(lines[k]));
    ASSERT_FALSE(HasFailure());
  }
  TapKey(VK_F6, VK_SHIFT);
  ExpectUnmoved("Shift+F6 before the first difference");
  TapKey(VK_F6);
  ExpectRowsAt(lines[1], "F6 by the keyboard");

  // Every other key still moves nothing.
  for (WORD key : {(WORD)0x74 /* F5 */, (WORD)0x76 /* F7 */, (WORD)VK_ESCAPE, (WORD)VK_HOME,
                   (WORD)VK_END, (WORD)VK_RETURN}) {
    Send(WM_KEYDOWN, key);
    ExpectUnmoved("key " + std::to_string(key));
  }
  ExpectThumbAt(0, "after the keys");
}

// Two files of 2^31 - 1 bytes, zeros but for their last 300 lines, which
// differ on one line: a search from the top reads 4 GiB, long enough to be
// cancelled.
TEST_F(Differences, EscCancelsALongSearchAndTheViewStays) {
  const long long size = 2147483647LL;
  const int64_t lastLine = (size - 1) / 16;
  const int64_t tailLine = lastLine - 299;
  const int64_t differingLine = lastLine - 30;
  std::string tail, otherTail;
  for (int64_t line = tailLine; line <= lastLine; ++line) {
    tail += NumberedLine(line);
    std::string other = NumberedLine(line);
    if (line == differingLine) other[5] = '*';
    otherTail += other;
  }
  ASSERT_NE(OpenSparseTails(size, tailLine * 16, tail, otherTail), (HWND)NULL);

  // The whole search, once, to know how long it takes here.
  const DWORD start = GetTickCount();
  Send(WM_KEYDOWN, VK_F6);
  ExpectRowsAt(differingLine, "F6 across the pair");
  ASSERT_FALSE(HasFailure());
  const DWORD whole = GetTickCount() - start;
  RecordProperty("whole_search_ms", (int)whole);

  // Back to the top by the thumb, then F6 and at once Esc.
  SendThumbRelease(0);
  ExpectRowsAt(0, "thumb released at 0");
  const DWORD pressed = GetTickCount();
  Send(WM_KEYDOWN, VK_F6);
  Send(WM_KEYDOWN, VK_ESCAPE);
  const DWORD cancelled = GetTickCount() - pressed;
  ASSERT_LT(cancelled * 4, whole) << "Esc came too late to find the search still running ("
                                  << cancelled << " ms of " << whole << " ms)";

  // Nothing moves for twice as long as the whole search took.
  const DWORD watched = GetTickCount();
  while (GetTickCount() - watched < 2 * whole) {
    ExpectUnmoved("after Esc");
    ASSERT_FALSE(HasFailure());
  }
  ExpectThumbAt(0, "after Esc");

  // A new search after the cancelled one runs to its end.
  Send(WM_KEYDOWN, VK_F6);
  ExpectRowsAt(differingLine, "F6 again");
}

}  // namespace
