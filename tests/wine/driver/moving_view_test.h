// A fixture for tests that move the main window's view and look at the
// result: it starts the program on two files described by their bytes,
// gives the window a size that leaves room beside it for a reference
// window, and keeps the history of what has been drawn since the last
// full paint, so that every capture is compared with exactly what the
// screen must show.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "driver/moved_view.h"
#include "driver/scroll_bar.h"
#include "driver/viewer_test.h"

namespace driver {

enum : int { kMovingWindowWidth = 760, kMovingWindowHeight = 420 };

struct FileModel {
  std::string name;
  long long size = 0;
  ByteAt bytes;
};

// A file written whole from `bytes`.
FileModel WholeFile(const std::string& name, const std::string& bytes);
// A file of `size` bytes, zeros but for `tail` from offset `start` on (as
// WriteSparseFile() writes it).
FileModel SparseTailFile(const std::string& name, long long size, int64_t start, const std::string& tail);

// Line `line` of a file whose every line names itself: "#%012lld :|",
// 16 printable bytes, none of which can begin a double-byte character.
std::string NumberedLine(int64_t line);
// The same line where a comparison file differs from it: when `line` %
// `every` is 2, the byte at `line` % 16 is '*', so that the differing
// cells wander through the columns; otherwise the line itself.
std::string MarkedLine(int64_t line, int every);
// `count` lines from line 0, numbered, or marked every `every` lines.
std::string NumberedLines(int64_t count);
std::string MarkedLines(int64_t count, int every);

class MovingViewTest : public ViewerTest {
 protected:
  void TearDown() override;

  // Starts the program with `main.name` as its command line and
  // `compare.name` typed into the prompt (the files must exist), resizes
  // the window and expects the view at line 0. NULL on failure.
  HWND OpenFiles(const FileModel& main, const FileModel& compare);
  // Two files of `size` bytes, zeros but for `tail` and `otherTail` from
  // offset `start` on (each cut to what is left of the file there),
  // written sparse as big.bin and other.bin, and the program started on
  // them; NULL if a file could not be written.
  HWND OpenSparseTails(long long size, int64_t start, std::string tail, std::string otherTail);

  // SendMessageA to the main window: the program has handled the message,
  // and drawn what it draws, when this returns.
  void Send(UINT message, WPARAM wParam, LPARAM lParam = 0);
  void SendThumbRelease(int position) { Send(WM_VSCROLL, MAKEWPARAM(SB_THUMBPOSITION, position)); }

  // The rows of `topLine` drawn over what was there.
  void ExpectRowsAt(int64_t topLine, const std::string& what);
  // The rows of `topLine` must not have been drawn: the picture is still
  // that of the history so far, checked after a round trip to the window.
  void ExpectUnmoved(const std::string& what);
  // A full repaint at line 0 on a cleared background, comparing the main
  // file with `compare` from now on.
  void ExpectRepaintedAtLine0(const FileModel& compare, const std::string& what);

  // The thumb stands at `position`, and not one step beside it.
  void ExpectThumbAt(int position, const std::string& what);

  HWND main_ = NULL;
  FileModel mainFile_;
  FileModel compareFile_;
  ExpectedView painted_;
  std::vector<ExpectedView> moves_;
  std::unique_ptr<ReferenceWindow> reference_;
};

}  // namespace driver
