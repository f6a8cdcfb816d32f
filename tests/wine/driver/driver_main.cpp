// The driver's entry: GoogleTest's flags, then --viewer=PATH naming the
// program under test.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

#include "driver/driver_options.h"

int main(int argc, char** argv) {
  // This takes the flags GoogleTest knows out of argv and lowers argc, so the loop below rejects
  // only what is left.
  testing::InitGoogleTest(&argc, argv);
  static const char kViewerFlag[] = "--viewer=";
  for (int i = 1; i < argc; ++i) {
    if (std::strncmp(argv[i], kViewerFlag, sizeof kViewerFlag - 1) == 0) {
      // sizeof counts the NUL, hence the - 1: "--viewer=/a" is cut after 9 characters, leaving
      // "/a".
      driver::SetViewerPath(argv[i] + sizeof kViewerFlag - 1);
    } else {
      std::fprintf(stderr, "wine_tests: unknown argument %s\n", argv[i]);
      return 2;
    }
  }
  if (driver::ViewerPath().empty()) {
    std::fprintf(stderr, "wine_tests: --viewer=PATH to dumpview.exe is required\n");
    return 2;
  }
  return RUN_ALL_TESTS();
}
