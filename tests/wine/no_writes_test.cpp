// The program only reads. A whole session of every command over files in
// the test's folder leaves every file, and the folder, as they were: the
// same names, sizes, contents, creation and last-write times, and no file
// made and removed again (the folder's own last-write time would show it).
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "driver/robustness.h"

namespace {

using namespace driver;
using namespace driver::robust;

class NoWrites : public RobustnessTest {
 protected:
  // The folder's own times, which change when an entry is made or removed.
  bool FolderTimes(WIN32_FILE_ATTRIBUTE_DATA* data) {
    return GetFileAttributesExA(folder_.c_str(), GetFileExInfoStandard, data) != 0;
  }

  // Waits until the clock has moved past everything written so far, so
  // that a write during the session cannot carry an old time.
  void LetTheClockPass(const std::vector<EntryRecord>& records) {
    uint64_t latest = 0;
    for (const EntryRecord& record : records) latest = std::max(latest, Ticks(record.lastWrite));
    WaitUntil([&] {
      FILETIME now;
      GetSystemTimeAsFileTime(&now);
      return Ticks(now) > latest + 20000;  // 2 ms
    });
  }

  void Send(HWND main, UINT message, WPARAM wParam, LPARAM lParam = 0) {
    EXPECT_TRUE(SendAndWait(main, message, wParam, lParam))
        << "message " << message << " with " << wParam << " was not answered";
  }
};

TEST_F(NoWrites, AWholeSessionOfEveryCommandLeavesTheFolderAsItWas) {
  const std::string bytes = NumberedLines(12500);  // 200,000 bytes: the spans move
  std::string other = bytes;
  for (size_t i = 7; i < other.size(); i += 61) other[i] = '#';
  Write("a.bin", bytes);
  Write("b.bin", other);
  Write("c.bin", bytes.substr(0, 5000));
  Write("empty.bin", "");
  ASSERT_TRUE(CreateDirectoryA(PathOf("sub").c_str(), NULL));
  Write("sub\\d.bin", "a file in a folder below");

  // Recorded twice: reading the files for their hashes sets their access
  // times, so the times are taken from the second record.
  RecordFolder(folder_);
  const std::vector<EntryRecord> before = RecordFolder(folder_);
  ASSERT_EQ(before.size(), 6u);
  WIN32_FILE_ATTRIBUTE_DATA folderBefore = {};
  ASSERT_TRUE(FolderTimes(&folderBefore));
  LetTheClockPass(before);

  HWND main = StartWithComparison("a.bin", "b.bin");
  ASSERT_NE(main, (HWND)NULL);

  // Keys, other keys, every scroll code, and the thumb across the spans.
  for (WPARAM key : {VK_DOWN, VK_DOWN, VK_UP, VK_NEXT, VK_NEXT, VK_PRIOR, VK_HOME, VK_END,
                     VK_SHIFT}) {
    Send(main, WM_KEYDOWN, key);
  }
  for (WPARAM code : {SB_LINEDOWN, SB_LINEUP, SB_PAGEDOWN, SB_PAGEUP, SB_THUMBTRACK, SB_TOP,
                      SB_BOTTOM, SB_ENDSCROLL}) {
    Send(main, WM_VSCROLL, code);
  }
  for (int position : {80, 100, 10, 0}) Send(main, WM_VSCROLL, ThumbAt(position));

  // The jump, accepted and cancelled, and a refused entry.
  JumpTo(main, "30d3f");
  HWND dialog = OpenAddressDialog(main);
  ASSERT_NE(dialog, (HWND)NULL);
  EXPECT_FALSE(SubmitAddress(dialog, "30d41"));
  PressDialogButton(dialog, IDCANCEL);
  ASSERT_TRUE(WaitForWindowGone(dialog));

  // The About box.
  PostMessageA(main, WM_COMMAND, 40006, 0);
  HWND about = Expect(WindowKind::kOtherDialog);
  ASSERT_NE(about, (HWND)NULL);
  PressDialogButton(about, IDCANCEL);
  ASSERT_TRUE(WaitForWindowGone(about));

  // The change of comparison file, accepted and then cancelled.
  ChangeComparison(main, "c.bin");
  PostMessageA(main, WM_COMMAND, 40015, 0);
  HWND prompt = Expect(WindowKind::kComparePrompt);
  ASSERT_NE(prompt, (HWND)NULL);
  ASSERT_TRUE(CancelComparePrompt(prompt));
  Send(main, WM_KEYDOWN, VK_NEXT);

  // The popup menu, opened by a right-button release and dismissed with
  // Escape. (One release opens it: wine-run.sh keeps the prefix in a
  // virtual desktop, where X's focus events no longer reach Wine; outside
  // one, the late FocusOut of the main window from when the prompt opened
  // used to arrive after the prompt had closed, and its WM_CANCELMODE
  // ended the menu that the first release had just opened.)
  PostMessageA(main, WM_RBUTTONUP, 0, MAKELPARAM(100, 100));
  HWND menu = NULL;
  WaitUntil([&] {
    const std::vector<HWND> menus = WindowsOfProcess(viewer_.info.dwProcessId, "#32768");
    menu = menus.empty() ? NULL : menus[0];
    return menu != NULL;
  });
  ASSERT_NE(menu, (HWND)NULL) << "the popup menu did not open on a right-button release";
  PostMessageA(menu, WM_KEYDOWN, VK_ESCAPE, 0);
  ASSERT_TRUE(WaitForWindowGone(menu)) << "Escape did not close the popup menu";
  EXPECT_TRUE(Responds(main));

  // Quit by the menu command.
  PostMessageA(main, WM_COMMAND, 40002, 0);
  DWORD exitCode = 12345;
  ASSERT_TRUE(WaitForExit(viewer_, kExitTimeoutMs, &exitCode));
  EXPECT_EQ(exitCode, 0u);

  const std::vector<EntryRecord> after = RecordFolder(folder_);
  std::vector<std::string> namesBefore, namesAfter;
  for (const EntryRecord& record : before) namesBefore.push_back(record.name);
  for (const EntryRecord& record : after) namesAfter.push_back(record.name);
  ASSERT_EQ(namesAfter, namesBefore) << "the folder's listing changed";

  int accessChanged = 0;
  for (size_t i = 0; i < before.size(); ++i) {
    const EntryRecord& b = before[i];
    const EntryRecord& a = after[i];
    SCOPED_TRACE(b.name);
    EXPECT_EQ(a.directory, b.directory);
    EXPECT_EQ(a.size, b.size);
    EXPECT_EQ(a.contentHash, b.contentHash);
    EXPECT_EQ(Ticks(a.creation), Ticks(b.creation));
    EXPECT_EQ(Ticks(a.lastWrite), Ticks(b.lastWrite));
    if (Ticks(a.lastAccess) != Ticks(b.lastAccess)) ++accessChanged;
  }
  WIN32_FILE_ATTRIBUTE_DATA folderAfter = {};
  ASSERT_TRUE(FolderTimes(&folderAfter));
  EXPECT_EQ(Ticks(folderAfter.ftLastWriteTime), Ticks(folderBefore.ftLastWriteTime))
      << "an entry was made or removed in the folder";
  EXPECT_EQ(Ticks(folderAfter.ftCreationTime), Ticks(folderBefore.ftCreationTime));

  // Last access is the host file system's access time as Wine reports it;
  // it is reported, not judged.
  std::printf("[ NoWrites ] last-access time changed for %d of %zu entries\n", accessChanged,
              before.size());
  RecordProperty("lastAccessChanged", accessChanged);
}

}  // namespace
