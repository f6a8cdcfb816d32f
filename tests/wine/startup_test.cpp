// Start-up as a user meets it: the comparison prompt, the messages for
// files that cannot be opened, and the main window's first picture.
#include <gtest/gtest.h>

#include "driver/viewer_test.h"
#include "engine/texts.h"

namespace {

using namespace driver;

class Startup : public ViewerTest {};

TEST_F(Startup, OpensTheMainWindowWithHeaderAndRows) {
  const std::string bytes = "Hello, viewer!\n";
  Write("a.bin", bytes);
  Write("b.bin", bytes);
  HWND main = StartWithComparison("a.bin", "b.bin");
  ASSERT_NE(main, (HWND)NULL);
  EXPECT_EQ(WindowTextOf(main), "\xc0\xde\xdd\xcc\xdf");
  ExpectClientShows(main, ViewOfFiles("a.bin", bytes.size(), bytes, bytes));
  ExpectClosesWithExitCode0(main);
}

}  // namespace
