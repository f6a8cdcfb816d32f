#include "driver/work_folder.h"

#include <windows.h>

#include <cstdio>

namespace driver {

std::string MakeWorkFolder() {
  char temp[MAX_PATH] = {};
  if (GetTempPathA(sizeof temp, temp) == 0) return std::string();
  std::string base = temp;
  if (!base.empty() && base.back() == '\\') base.pop_back();
  static unsigned serial = 0;
  for (int attempt = 0; attempt < 1000; ++attempt) {
    char name[64];
    std::snprintf(name, sizeof name, "\\dv%lu_%u", (unsigned long)GetCurrentProcessId(),
                  ++serial);
    const std::string folder = base + name;
    if (CreateDirectoryA(folder.c_str(), NULL)) return folder;
    if (GetLastError() != ERROR_ALREADY_EXISTS) return std::string();
  }
  return std::string();
}

void RemoveWorkFolder(const std::string& folder) {
  if (folder.empty()) return;
  WIN32_FIND_DATAA found;
  HANDLE search = FindFirstFileA((folder + "\\*").c_str(), &found);
  if (search != INVALID_HANDLE_VALUE) {
    do {
      const std::string name = found.cFileName;
      if (name == "." || name == "..") continue;
      const std::string path = PathIn(folder, name);
      if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
        RemoveWorkFolder(path);
      } else {
        SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
        DeleteFileA(path.c_str());
      }
    } while (FindNextFileA(search, &found));
    FindClose(search);
  }
  RemoveDirectoryA(folder.c_str());
}

std::string PathIn(const std::string& folder, const std::string& name) {
  return folder + "\\" + name;
}

bool WriteFileBytes(const std::string& folder, const std::string& name, const std::string& bytes) {
  HANDLE file = CreateFileA(PathIn(folder, name).c_str(), GENERIC_WRITE, 0, NULL, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, NULL);
  if (file == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  const BOOL ok = bytes.empty() ||
                  WriteFile(file, bytes.data(), (DWORD)bytes.size(), &written, NULL);
  CloseHandle(file);
  return ok && written == bytes.size();
}

bool WriteSparseFile(const std::string& folder, const std::string& name, int64_t size,
                     int64_t offset, const std::string& bytes) {
  HANDLE file = CreateFileA(PathIn(folder, name).c_str(), GENERIC_WRITE, 0, NULL, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, NULL);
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
  ok = ok && SetFilePointerEx(file, position, NULL, FILE_BEGIN) && SetEndOfFile(file);
  CloseHandle(file);
  return ok;
}

bool DeleteFileIn(const std::string& folder, const std::string& name) {
  return DeleteFileA(PathIn(folder, name).c_str()) != 0;
}

std::string Repeated(const std::string& pattern, size_t count) {
  std::string text;
  text.reserve(count);
  while (text.size() < count) text += pattern;
  text.resize(count);
  return text;
}

}  // namespace driver
