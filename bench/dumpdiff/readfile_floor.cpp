// The floor of reading two files on Windows: one thread, one loop of large
// ReadFile calls that takes a block of the first file, then the same block
// of the second, until both end. What dumpdiff.exe must read, and nothing
// else done with the bytes. Prints the bytes read and the time inside the
// process, so that the start of the process can be told apart.
//
//   readfile_floor FILE1 FILE2 [BLOCK_BYTES]   (default 1 MiB)
#include <windows.h>

#include <stdio.h>
#include <stdlib.h>

namespace {

HANDLE Open(const wchar_t* name) {
  HANDLE file = CreateFileW(name, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                            nullptr, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    fwprintf(stderr, L"readfile_floor: %ls: cannot open (error %lu)\n", name, GetLastError());
    exit(2);
  }
  return file;
}

// Reads one block; false at the end of the file.
bool ReadBlock(HANDLE file, unsigned char* buffer, DWORD block, unsigned long long& total) {
  DWORD got = 0;
  if (!ReadFile(file, buffer, block, &got, nullptr)) {
    fprintf(stderr, "readfile_floor: read error %lu\n", GetLastError());
    exit(2);
  }
  total += got;
  return got != 0;
}

}  // namespace

int main() {
  int argc = 0;
  wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
  if (argv == nullptr || argc < 3 || argc > 4) {
    fprintf(stderr, "usage: readfile_floor FILE1 FILE2 [BLOCK_BYTES]\n");
    return 2;
  }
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
  while (more[0] || more[1]) {
    for (int i = 0; i < 2; ++i) {
      if (more[i]) more[i] = ReadBlock(files[i], buffers[i], block, total);
    }
  }
  CloseHandle(files[0]);
  CloseHandle(files[1]);
  QueryPerformanceCounter(&stop);
  const double seconds = double(stop.QuadPart - start.QuadPart) / double(frequency.QuadPart);
  printf("%llu bytes %.6f s %.1f MiB/s\n", total, seconds, total / seconds / 1048576.0);
  return 0;
}
