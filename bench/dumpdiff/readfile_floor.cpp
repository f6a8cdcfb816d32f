// The floor of reading two files on Windows: one thread, one loop of large
// ReadFile calls that takes a block of the first file, then the same block
// of the second, until both end. What dumpdiff.exe must read, and nothing
// else done with the bytes. Prints the bytes read and the time inside the
// process, so that the start of the process can be told apart.
//
// The other modes read the same blocks in other ways that a positional
// reader may use, to tell what each costs (under Wine above all):
//   seek         SetFilePointerEx to the block, then a plain ReadFile
//   positional   an OVERLAPPED offset on a handle opened without
//                FILE_FLAG_OVERLAPPED (the read is done when ReadFile returns)
//   overlapped   FILE_FLAG_OVERLAPPED, one event for all reads, then
//                GetOverlappedResult
//   new-event    as overlapped, with an event created and closed per read
//
//   readfile_floor [--mode=MODE] FILE1 FILE2 [BLOCK_BYTES]   (default 1 MiB)
#include <windows.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <wchar.h>

namespace {

enum class Mode { plain, seek, positional, overlapped, new_event };
Mode mode = Mode::plain;
HANDLE shared_event = nullptr;

HANDLE Open(const wchar_t* name) {
  const DWORD flags = mode == Mode::overlapped || mode == Mode::new_event ? FILE_FLAG_OVERLAPPED
                                                                           : FILE_FLAG_SEQUENTIAL_SCAN;
  HANDLE file = CreateFileW(name, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                            nullptr, OPEN_EXISTING, flags, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    fwprintf(stderr, L"readfile_floor: %ls: cannot open (error %lu)\n", name, GetLastError());
    exit(2);
  }
  return file;
}

void Fail(const char* what) {
  fprintf(stderr, "readfile_floor: %s: error %lu\n", what, GetLastError());
  exit(2);
}

// Reads one block at `offset`; false at the end of the file.
bool ReadBlock(HANDLE file, unsigned char* buffer, DWORD block, unsigned long long offset,
               unsigned long long& total) {
  DWORD got = 0;
  if (mode == Mode::plain || mode == Mode::seek) {
    if (mode == Mode::seek) {
      LARGE_INTEGER to;
      to.QuadPart = static_cast<LONGLONG>(offset);
      if (!SetFilePointerEx(file, to, nullptr, FILE_BEGIN)) Fail("SetFilePointerEx");
    }
    if (!ReadFile(file, buffer, block, &got, nullptr)) Fail("ReadFile");
  } else {
    OVERLAPPED at = {};
    at.Offset = static_cast<DWORD>(offset);
    at.OffsetHigh = static_cast<DWORD>(offset >> 32);
    if (mode == Mode::positional) {
      if (!ReadFile(file, buffer, block, &got, &at) && GetLastError() != ERROR_HANDLE_EOF) Fail("ReadFile");
    } else {
      at.hEvent = mode == Mode::overlapped ? shared_event : CreateEventW(nullptr, TRUE, FALSE, nullptr);
      if (at.hEvent == nullptr) Fail("CreateEventW");
      if (!ReadFile(file, buffer, block, nullptr, &at) && GetLastError() != ERROR_IO_PENDING &&
          GetLastError() != ERROR_HANDLE_EOF) {
        Fail("ReadFile");
      }
      if (!GetOverlappedResult(file, &at, &got, TRUE) && GetLastError() != ERROR_HANDLE_EOF) {
        Fail("GetOverlappedResult");
      }
      if (mode == Mode::new_event) CloseHandle(at.hEvent);
    }
  }
  total += got;
  return got != 0;
}

}  // namespace

int main() {
  int argc = 0;
  wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
  if (argv != nullptr && argc > 1 && wcsncmp(argv[1], L"--mode=", 7) == 0) {
    const wchar_t* name = argv[1] + 7;
    if (wcscmp(name, L"plain") == 0) {
      mode = Mode::plain;
    } else if (wcscmp(name, L"seek") == 0) {
      mode = Mode::seek;
    } else if (wcscmp(name, L"positional") == 0) {
      mode = Mode::positional;
    } else if (wcscmp(name, L"overlapped") == 0) {
      mode = Mode::overlapped;
    } else if (wcscmp(name, L"new-event") == 0) {
      mode = Mode::new_event;
    } else {
      fprintf(stderr, "readfile_floor: unknown mode\n");
      return 2;
    }
    ++argv;
    --argc;
  }
  if (argv == nullptr || argc < 3 || argc > 4) {
    fprintf(stderr, "usage: readfile_floor [--mode=plain|seek|positional|overlapped|new-event] FILE1 FILE2 [BLOCK_BYTES]\n");
    return 2;
  }
  shared_event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  const DWORD block = argc == 4 ? wcstoul(argv[3], nullptr, 10) : 1u << 20;
  unsigned char* buffers[2];
  for (int i = 0; i < 2; ++i) {
    buffers[i] = static_cast<unsigned char*>(
        VirtualAlloc(nullptr, block, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE));
    if (buffers[i] == nullptr) {
      fprintf(stderr, "readfile_floor: no memory for %lu bytes\n", block);
      return 2;
    }
  }
  LARGE_INTEGER frequency, start, stop;
  QueryPerformanceFrequency(&frequency);
  QueryPerformanceCounter(&start);
  HANDLE files[2] = {Open(argv[1]), Open(argv[2])};
  unsigned long long total = 0;
  bool more[2] = {true, true};
  for (unsigned long long offset = 0; more[0] || more[1]; offset += block) {
    for (int i = 0; i < 2; ++i) {
      if (more[i]) more[i] = ReadBlock(files[i], buffers[i], block, offset, total);
    }
  }
  CloseHandle(files[0]);
  CloseHandle(files[1]);
  QueryPerformanceCounter(&stop);
  const double seconds = double(stop.QuadPart - start.QuadPart) / double(frequency.QuadPart);
  printf("%llu bytes %.6f s %.1f MiB/s\n", total, seconds, total / seconds / 1048576.0);
  return 0;
}
