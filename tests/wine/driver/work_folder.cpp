/*
 * Makes, fills and removes the folders that tests work in. Paths are kept as ANSI strings and
 * turned into wide ones by Wide just before a file is created or deleted, while the folder itself
 * is made with the ANSI calls. Failures come back as an empty path or false, except in
 * RemoveWorkFolder, which removes what it can and reports nothing.
 */
#include "driver/work_folder.h"

#include <windows.h>

#include <cstdio>

namespace driver {

namespace {

// Files are made and removed through the wide calls, because the ANSI ones
// refuse paths longer than MAX_PATH under Wine, and tests make long names
// on purpose.
std::wstring Wide(const std::string& path) {
  // The extra element keeps the buffer from being empty. For "a.bin" 5 bytes go in, the buffer
  // holds 6, and the resize leaves 5; an empty path converts to nothing and gives an empty result.
  std::wstring wide(path.size() + 1, L'\0');
  const int length = MultiByteToWideChar(CP_ACP, 0, path.data(), (int)path.size(), &wide[0],
                                         (int)wide.size());
  wide.resize(length > 0 ? (size_t)length : 0);
  return wide;
}

HANDLE CreateNewFile(const std::string& path) {
  // CREATE_ALWAYS empties a file that already exists, so a test can write a shorter one over it.
  // Share mode 0 keeps others out until the handle is closed.
  return CreateFileW(Wide(path).c_str(), GENERIC_WRITE, 0, NULL, CREATE_ALWAYS,
                     FILE_ATTRIBUTE_NORMAL, NULL);
}

void RemoveFolderTree(const std::wstring& folder) {
  WIN32_FIND_DATAW found;
  HANDLE search = FindFirstFileW((folder + L"\\*").c_str(), &found);
  if (search != INVALID_HANDLE_VALUE) {
    do {
      const std::wstring name = found.cFileName;
      // Following these two would recurse into the same folder without end or climb into its
      // parent.
      if (name == L"." || name == L"..") continue;
      const std::wstring path = folder + L"\\" + name;
      if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
        RemoveFolderTree(path);
      } else {
        // DeleteFileW refuses a read-only file, so the attribute is cleared first.
        SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
        DeleteFileW(path.c_str());
      }
    } while (FindNextFileW(search, &found));
    // Closed before the folder is removed, since an open search holds on to it.
    FindClose(search);
  }
  RemoveDirectoryW(folder.c_str());
}

}  // namespace

std::string MakeWorkFolder() {
  char temp[MAX_PATH] = {};
  if (GetTempPathA(sizeof temp, temp) == 0) return std::string();
  std::string base = temp;
  if (!base.empty() && base.back() == '\\') base.pop_back();
  // Keeps counting over all calls, so two folders of one run differ, and the process id separates
  // drivers running side by side. Process 1234 tries "\dv1234_1" first; if that is left over from
  // an earlier run, it goes on to "\dv1234_2".
  static unsigned serial = 0;
  for (int attempt = 0; attempt < 1000; ++attempt) {
    char name[64];
    std::snprintf(name, sizeof name, "\\dv%lu_%u", (unsigned long)GetCurrentProcessId(),
                  ++serial);
    const std::string folder = base + name;
    if (CreateDirectoryA(folder.c_str(), NULL)) return folder;
    // Another error would come back for each further number, so the search ends here.
    if (GetLastError() != ERROR_ALREADY_EXISTS) return std::string();
  }
  return std::string();
}

void RemoveWorkFolder(const std::string& folder) {
  // An empty path would turn into the search "\*", the root of the current drive.
  if (!folder.empty()) RemoveFolderTree(Wide(folder));
}

std::string PathIn(const std::string& folder, const std::string& name) {
  return folder + "\\" + name;
}

bool WriteFileBytes(const std::string& folder, const std::string& name, const std::string& bytes) {
  HANDLE file = CreateNewFile(PathIn(folder, name));
  if (file == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  // With no bytes nothing is written and `written` stays 0, which equals the size, so an empty
  // file counts as success.
  const BOOL ok = bytes.empty() ||
                  WriteFile(file, bytes.data(), (DWORD)bytes.size(), &written, NULL);
  CloseHandle(file);
  return ok && written == bytes.size();
}

bool WriteSparseFile(const std::string& folder, const std::string& name, int64_t size,
                     int64_t offset, const std::string& bytes) {
  HANDLE file = CreateNewFile(PathIn(folder, name));
  if (file == INVALID_HANDLE_VALUE) return false;
  bool ok = true;
  LARGE_INTEGER position;
  if (!bytes.empty()) {
    position.QuadPart = offset;
    DWORD written = 0;
    ok = SetFilePointerEx(file, position, NULL, FILE_BEGIN) &&
         WriteFile(file, bytes.data(), (DWORD)bytes.size(), &written, NULL) &&
         written == bytes.size();
  }
  position.QuadPart = size;
  // The end is set after the write, so `size` decides the length: bytes reaching beyond it would
  // be cut off.
  ok = ok && SetFilePointerEx(file, position, NULL, FILE_BEGIN) && SetEndOfFile(file);
  CloseHandle(file);
  return ok;
}

bool DeleteFileIn(const std::string& folder, const std::string& name) {
  return DeleteFileW(Wide(PathIn(folder, name)).c_str()) != 0;
}

// Appends whole patterns and cuts the last: "abc" with 5 grows to "abcabc" and becomes "abcab".
// The pattern needs at least one byte unless `count` is 0, because the loop ends only when the
// text grows.
std::string Repeated(const std::string& pattern, size_t count) {
  std::string text;
  text.reserve(count);
  while (text.size() < count) text += pattern;
  text.resize(count);
  return text;
}

}  // namespace driver
