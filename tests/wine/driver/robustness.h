// Helpers for the tests that give the program hostile files and input:
// files that cannot be read or that change under it, files near and past
// 2 GiB, a model of what its two span buffers hold after each load, and a
// record of a folder's files to show that nothing was written.
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "driver/expected_view.h"
#include "driver/viewer_test.h"

namespace driver {
namespace robust {

// The byte at a file offset, for files too large to hold in memory.
using FileBytes = std::function<unsigned char(int64_t offset)>;

// A file as the test made it: its size and its bytes; a file that the
// program cannot open has `opens` false.
struct FileImage {
  bool opens = true;
  int64_t size = 0;
  FileBytes byteAt;
};
FileImage FileOf(const std::string& bytes);
FileImage Unopenable();

// Line `line` of the numbered test files: its number in 15 hexadecimal
// digits and a bar, 16 printable bytes, so that every row of the dump can
// be told apart and none holds a double-byte character.
std::string NumberedLine(int64_t line);
std::string NumberedLines(int64_t count);  // count * 16 bytes

// What the program's two span buffers hold. Reload follows the loading
// rules: each file that opens is read from line * 16 into the start of its
// buffer, at most 131,088 bytes and never at or past offset 2^31; bytes
// beyond what was read keep their earlier values; a file that does not
// open leaves its buffer (and, for the main file, the byte count) alone.
struct SpanBuffers {
  std::vector<unsigned char> main = std::vector<unsigned char>(262144, 0);
  std::vector<unsigned char> compare = std::vector<unsigned char>(262144, 0);
  int32_t spanBytes = 0;

  void Reload(int64_t line, const FileImage& mainFile, const FileImage& compareFile);
};

// The view with `topLine` in the first row, read from the buffers that
// begin at `spanStart` (zeros outside them), as the program draws it. The
// rows must hold no byte that can begin a double-byte character.
ExpectedView ViewOfBuffers(const SpanBuffers& buffers, const std::string& header,
                           const std::string& sizeText, int64_t topLine, int64_t spanStart);

// Opens a file for reading while denying every other opener (share mode
// 0), as another program holding it would. INVALID_HANDLE_VALUE on failure.
HANDLE OpenDenyingOthers(const std::string& path);

// A file of `size` bytes, zero except for the given pieces, made by
// extending it, so that a file of several GiB costs nothing.
struct Piece {
  int64_t offset;
  std::string bytes;
};
bool WriteSparsePieces(const std::string& path, int64_t size, const std::vector<Piece>& pieces);

// One entry of a folder as the file system describes it.
struct EntryRecord {
  std::string name;  // relative to the recorded folder
  bool directory = false;
  uint64_t size = 0;
  uint64_t contentHash = 0;  // FNV-1a of the bytes; 0 for folders
  FILETIME creation = {}, lastWrite = {}, lastAccess = {};
};
// Every entry below `folder`, sub-folders included, sorted by name.
std::vector<EntryRecord> RecordFolder(const std::string& folder);

uint64_t Ticks(const FILETIME& time);

// Sends a message and waits for the program to have handled it; false when
// it did not answer within `timeoutMs` (it hangs, is inside a modal loop
// of a message box that the message caused, or is gone).
bool SendAndWait(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                 DWORD timeoutMs = kAnswerTimeoutMs);
// The window answers a message at all.
bool Responds(HWND window);

// 0x0115 WM_VSCROLL with SB_THUMBPOSITION at `position`, as the release of
// the thumb sends it.
WPARAM ThumbAt(int position);

// "アドレス", the address dialog's caption, in code page 932.
extern const char kAddressCaption[];

class RobustnessTest : public ViewerTest {
 protected:
  // Chooses "表示" (posts WM_COMMAND 40014) and waits for the address
  // dialog, owned by `mainWindow`, with its caption. NULL on failure.
  HWND OpenAddressDialog(HWND mainWindow);
  // Types `text` into the dialog's edit box 1012 and presses OK, waiting
  // until the dialog has handled it. True when the dialog ended (the
  // address was accepted); false when it is still open, then with the
  // text as typed.
  bool SubmitAddress(HWND dialog, const std::string& text);
  // Opens the dialog, submits `text`, expects it accepted.
  void JumpTo(HWND mainWindow, const std::string& text);

  // Compares the main window with the picture of `view` left of x = 434,
  // where the character column's 19 half-width cells end. A row of NUL
  // bytes is drawn wider than that, and its remains there stay until a
  // repaint, so to the right of it the picture depends on the history of
  // views rather than on the view.
  Image ExpectViewShows(HWND mainWindow, const ExpectedView& view);

  // Chooses the change of comparison file (WM_COMMAND 40015) and answers
  // the prompt with `typed`.
  void ChangeComparison(HWND mainWindow, const std::string& typed);
};

}  // namespace robust
}  // namespace driver
