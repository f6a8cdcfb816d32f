/*
 * Builds files whose bytes follow from their line numbers, opens the program on a pair of them and
 * compares its client area with a computed picture. OpenFiles sets the base view painted_ and
 * empties moves_. Each ExpectRowsAt appends a view, and the expected picture is painted_ with
 * those views replayed over it in order. The checks therefore have to follow the order in which
 * the test moved the view.
 */
#include "driver/moving_view_test.h"

#include <cstdio>

#include "driver/real_input.h"

namespace driver {

FileModel WholeFile(const std::string& name, const std::string& bytes) {
  return FileModel{name, (long long)bytes.size(), BytesOf(bytes)};
}

FileModel SparseTailFile(const std::string& name, long long size, int64_t start, const std::string& tail) {
  return FileModel{name, size, [tail, start](int64_t offset) -> unsigned char {
                     // The lambda holds its own copy of `tail`, so the model outlives the
                     // argument. With `start` 90, offset 89 gives index -1 and reads as 0.
                     const int64_t index = offset - start;
                     return index >= 0 && index < (int64_t)tail.size() ? (unsigned char)tail[(size_t)index] : 0;
                   }};
}

std::string NumberedLine(int64_t line) {
  char text[32];
  std::snprintf(text, sizeof text, "#%012lld :|", (long long)line);
  // One '#', twelve digits and " :|" make 16 bytes; a line number of more than twelve digits would
  // lose its end here.
  return std::string(text, 16);
}

std::string MarkedLine(int64_t line, int every) {
  std::string text = NumberedLine(line);
  if (every > 0 && line % every == 2) text[(size_t)(line % 16)] = '*';
  return text;
}

std::string NumberedLines(int64_t count) { return MarkedLines(count, 0); }

std::string MarkedLines(int64_t count, int every) {
  std::string text;
  text.reserve((size_t)count * 16);
  for (int64_t line = 0; line < count; ++line) text += MarkedLine(line, every);
  return text;
}

void MovingViewTest::TearDown() {
  reference_.reset();
  ViewerTest::TearDown();
}

HWND MovingViewTest::OpenSparseTails(long long size, int64_t start, std::string tail, std::string otherTail) {
  // Also pads a short tail with zeros. `start` must not exceed `size`, or the negative difference
  // becomes a huge length.
  tail.resize((size_t)(size - start));
  otherTail.resize(tail.size());
  if (!WriteSparseFile(folder_, "big.bin", size, start, tail) ||
      !WriteSparseFile(folder_, "other.bin", size, start, otherTail)) {
    return NULL;
  }
  return OpenFiles(SparseTailFile("big.bin", size, start, tail), SparseTailFile("other.bin", size, start, otherTail));
}

HWND MovingViewTest::OpenFiles(const FileModel& main, const FileModel& compare) {
  mainFile_ = main;
  compareFile_ = compare;
  main_ = StartWithComparison(main.name, compare.name);
  if (main_ == NULL) return NULL;
  if (!ResizeWindow(main_, kMovingWindowWidth, kMovingWindowHeight)) {
    ADD_FAILURE() << "the main window did not take its new size";
    return NULL;
  }
  // The name and size shown come from the main file alone; the comparison file supplies only
  // bytes.
  painted_ = ViewAtLine(main.name, main.size, 0, main.bytes, compare.bytes);
  moves_.clear();
  ExpectClientShows(main_, painted_);
  return main_;
}

void MovingViewTest::Send(UINT message, WPARAM wParam, LPARAM lParam) {
  DWORD_PTR result = 0;
  EXPECT_TRUE(SendMessageTimeoutA(main_, message, wParam, lParam, SMTO_ABORTIFHUNG,
                                  kAnswerTimeoutMs, &result))
      << "the main window did not answer message " << message;
}

void MovingViewTest::ExpectRowsAt(int64_t topLine, const std::string& what) {
  SCOPED_TRACE(what);
  // Stored before the comparison, so later checks replay this view even if this one fails.
  moves_.push_back(ViewAtLine(mainFile_.name, mainFile_.size, topLine, mainFile_.bytes,
                              compareFile_.bytes));
  RECT client = {};
  GetClientRect(main_, &client);
  ExpectClientMatches(main_, PictureAfterMoves(client.right, client.bottom, painted_, moves_),
                      nullptr, what + ": rows of line " + std::to_string(topLine));
}

void MovingViewTest::ExpectUnmoved(const std::string& what) {
  SCOPED_TRACE(what);
  Send(WM_NULL, 0);
  RECT client = {};
  GetClientRect(main_, &client);
  ExpectClientMatches(main_, PictureAfterMoves(client.right, client.bottom, painted_, moves_),
                      nullptr, what + ": the view as it was");
}

void MovingViewTest::ExpectRepaintedAtLine0(const FileModel& compare, const std::string& what) {
  SCOPED_TRACE(what);
  compareFile_ = compare;
  painted_ = ViewAtLine(mainFile_.name, mainFile_.size, 0, mainFile_.bytes, compare.bytes);
  moves_.clear();
  ExpectClientShows(main_, painted_);
}

void MovingViewTest::ExpectThumbAt(int position, const std::string& what) {
  SCOPED_TRACE(what);
  // A hovered arrow is drawn in another colour.
  EXPECT_TRUE(ParkCursor(main_))
      << what << ": the program did not take the cursor's move over its rows";
  // Made on first use with the client size main_ has then, and kept until TearDown, so the window
  // should keep its size between thumb checks.
  if (!reference_) reference_.reset(new ReferenceWindow(main_));
  ASSERT_NE(reference_->window, (HWND)NULL) << "no reference window";
  const ImageDifference same = CompareThumb(main_, *reference_, position);
  if (!same.Same()) {
    SaveFailureImage(CaptureVerticalScrollBar(main_), "scrollbar.actual");
    SaveFailureImage(reference_->ScrollBarWithThumbAt(position), "scrollbar.expected");
  }
  EXPECT_TRUE(same.Same()) << what << ": the thumb is not at " << position << ": "
                           << Describe(same);
  // The comparison tells positions one step apart.
  for (int beside : {position - 1, position + 1}) {
    // At the ends only one neighbour exists: 1 for position 0, 99 for position 100.
    if (beside < 0 || beside > 100) continue;
    // A timeout of 0 takes one look; polling for a match that should not come would use up the
    // whole bound.
    EXPECT_FALSE(CompareThumb(main_, *reference_, beside, 0).Same())
        << what << ": the scroll bar looks the same with the thumb at " << beside;
  }
}

}  // namespace driver
