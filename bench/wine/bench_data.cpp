/*
 * Makes the benchmark's input files through Windows calls and the C runtime. Both makers first
 * look for a file of the wanted size and return its path untouched; otherwise they create it, and
 * end the process if it cannot be opened.
 */
#include "bench_data.h"

#include <windows.h>

#include <stdio.h>
#include <stdlib.h>

#include <vector>

namespace bench {

std::string WindowsPath(const std::string& path) {
  // "/tmp/a" becomes "Z:\tmp\a"; an empty path is returned before its first character is looked
  // at.
  if (path.empty() || path[0] != '/') return path;
  std::string name = "Z:" + path;
  for (char& c : name) {
    if (c == '/') c = '\\';
  }
  return name;
}

namespace {

bool HasSize(const std::string& path, uint32_t size) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data)) return false;
  // The high half must be zero, or a file of 4 GiB + `size` bytes would match on its low half.
  return data.nFileSizeHigh == 0 && data.nFileSizeLow == size;
}

[[noreturn]] void Fail(const std::string& path) {
  fprintf(stderr, "viewer_bench: cannot make %s\n", path.c_str());
  exit(1);
}

}  // namespace

std::string PatternFile(const std::string& dir, const char* name, uint32_t size) {
  const std::string path = dir + "\\" + name;
  if (HasSize(path, size)) return path;
  std::vector<unsigned char> bytes(size);
  for (uint32_t i = 0; i < size; ++i) bytes[i] = (unsigned char)(i * 7 + (i >> 4) * 13);
  FILE* file = fopen(path.c_str(), "wb");
  if (file == NULL) Fail(path);
  fwrite(bytes.data(), 1, size, file);
  fclose(file);
  return path;
}

std::string SparseFile(const std::string& dir, const char* name, uint32_t size) {
  const std::string path = dir + "\\" + name;
  if (HasSize(path, size)) return path;
  HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, NULL, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, NULL);
  if (file == INVALID_HANDLE_VALUE) Fail(path);
  LARGE_INTEGER end;
  // The 64-bit field holds every uint32_t size as a positive offset; a signed 32-bit distance
  // would turn negative from 2 GiB.
  end.QuadPart = size;
  SetFilePointerEx(file, end, NULL, FILE_BEGIN);
  // The file ends where the pointer stands, so the move has to come first.
  SetEndOfFile(file);
  CloseHandle(file);
  return path;
}

void WarmFile(const std::string& path) {
  FILE* file = fopen(path.c_str(), "rb");
  if (file == NULL) return;
  static char sink[65536];
  while (fread(sink, 1, sizeof sink, file) == sizeof sink) {
  }
  fclose(file);
}

}  // namespace bench
