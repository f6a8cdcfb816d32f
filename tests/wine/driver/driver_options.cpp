/*
 * Holds the viewer's path for the whole run and builds paths and file name stems that Windows
 * accepts. The path is converted once, when it is set, and ViewerPath is empty until then.
 */
#include "driver/driver_options.h"

#include <gtest/gtest.h>
#include <windows.h>

namespace driver {

namespace {
std::string& ViewerPathStorage() {
  static std::string path;
  return path;
}
}  // namespace

const std::string& ViewerPath() { return ViewerPathStorage(); }

void SetViewerPath(const std::string& path) { ViewerPathStorage() = WindowsPathOf(path); }

std::string WindowsPathOf(const std::string& path) {
  // Only a leading slash marks a Unix path: "/a/b" becomes "Z:\a\b", while "a/b" comes back
  // unchanged.
  if (path.empty() || path[0] != '/') return path;
  std::string windows = "Z:" + path;
  for (char& c : windows) {
    if (c == '/') c = '\\';
  }
  return windows;
}

std::string DriverDirectory() {
  char module[MAX_PATH] = {};
  GetModuleFileNameA(NULL, module, sizeof module);
  std::string path = module;
  const size_t slash = path.find_last_of("\\/");
  return slash == std::string::npos ? std::string(".\\") : path.substr(0, slash + 1);
}

std::string CurrentTestFileStem() {
  const testing::TestInfo* info = testing::UnitTest::GetInstance()->current_test_info();
  if (info == nullptr) return "outside-test";
  std::string stem = std::string(info->test_suite_name()) + "." + info->name();
  // Parameterised tests have slashes in their names: "Sizes/Suite.Name/0" becomes
  // "Sizes_Suite.Name_0".
  for (char& c : stem) {
    if (c == '/' || c == '\\' || c == ':' || c == '*' || c == '?' || c == '"' || c == '<' ||
        c == '>' || c == '|')
      c = '_';
  }
  return stem;
}

}  // namespace driver
