// A second Windows process for the dumpdiff tests: it holds a file open the
// way another program might, or opens, renames and deletes one that dumpdiff
// has open. Names come in through the wide command line.
//
//   file_holder hold NAME none|read   open NAME for reading with no sharing
//                                     (or read sharing only), print "held",
//                                     keep it open until standard input ends
//   file_holder take NAME NEWNAME     open NAME for writing sharing read,
//                                     write and delete, rename it to NEWNAME,
//                                     delete NEWNAME; print "done"
//   file_holder shrink NAME BYTES     open NAME for writing sharing read,
//                                     write and delete, cut it to BYTES;
//                                     print "done"
// Exit status 0 on success, 1 when a call fails (the call and the error
// number are printed), 2 on a wrong command line.
#include <windows.h>

#include <cstdio>
#include <cwchar>

namespace {

int Failed(const char* call) {
  std::printf("%s failed: error %lu\n", call, GetLastError());
  std::fflush(stdout);
  return 1;
}

int Hold(const wchar_t* name, const wchar_t* sharing) {
  DWORD share = 0;
  if (std::wcscmp(sharing, L"read") == 0) {
    share = FILE_SHARE_READ;
  } else if (std::wcscmp(sharing, L"none") != 0) {
    return 2;
  }
  HANDLE file = CreateFileW(name, GENERIC_READ, share, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return Failed("CreateFileW");
  std::printf("held\n");
  std::fflush(stdout);
  HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
  char buffer[256];
  DWORD got = 0;
  while (ReadFile(input, buffer, sizeof buffer, &got, nullptr) && got > 0) {
  }
  CloseHandle(file);
  return 0;
}

int Take(const wchar_t* name, const wchar_t* new_name) {
  HANDLE file = CreateFileW(name, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return Failed("CreateFileW");
  CloseHandle(file);
  if (!MoveFileExW(name, new_name, 0)) return Failed("MoveFileExW");
  if (!DeleteFileW(new_name)) return Failed("DeleteFileW");
  std::printf("done\n");
  std::fflush(stdout);
  return 0;
}

int Shrink(const wchar_t* name, const wchar_t* bytes) {
  HANDLE file = CreateFileW(name, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return Failed("CreateFileW");
  LARGE_INTEGER size;
  size.QuadPart = static_cast<LONGLONG>(std::wcstoull(bytes, nullptr, 10));
  if (!SetFilePointerEx(file, size, nullptr, FILE_BEGIN)) return Failed("SetFilePointerEx");
  if (!SetEndOfFile(file)) return Failed("SetEndOfFile");
  CloseHandle(file);
  std::printf("done\n");
  std::fflush(stdout);
  return 0;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc == 4 && std::wcscmp(argv[1], L"hold") == 0) return Hold(argv[2], argv[3]);
  if (argc == 4 && std::wcscmp(argv[1], L"take") == 0) return Take(argv[2], argv[3]);
  if (argc == 4 && std::wcscmp(argv[1], L"shrink") == 0) return Shrink(argv[2], argv[3]);
  std::printf("usage: file_holder hold NAME none|read | take NAME NEWNAME | shrink NAME BYTES\n");
  return 2;
}
