/*
 * Builds the input files of the host benchmarks under one directory and reads them through to fill
 * the page cache. A file already there with the right size is reused.
 */
#include "bench_files.h"

#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <vector>

namespace bench {

namespace {

std::string Directory() {
  const char* chosen = getenv("DUMPVIEW_BENCH_DIR");
  std::string dir = chosen != nullptr && chosen[0] != '\0' ? chosen : "/tmp/dumpview-bench";
  mkdir(dir.c_str(), 0755);
  return dir;
}

}  // namespace

std::string PatternFile(const std::string& name, size_t size) {
  const std::string path = Directory() + "/" + name;
  struct stat info;
  // Only the size is compared, so after a change to the pattern the old files must be deleted by
  // hand.
  if (stat(path.c_str(), &info) == 0 && (size_t)info.st_size == size) return path;

  std::vector<unsigned char> bytes(size);
  // One 16-byte line further down, a byte is greater by 16 * 7 + 13 = 125 modulo 256, so
  // neighbouring lines differ.
  for (size_t i = 0; i < size; ++i) bytes[i] = (unsigned char)(i * 7 + (i >> 4) * 13);
  FILE* file = fopen(path.c_str(), "wb");
  if (file == nullptr) {
    perror(path.c_str());
    exit(1);
  }
  fwrite(bytes.data(), 1, size, file);
  fclose(file);
  return path;
}

void WarmFile(const std::string& path) {
  FILE* file = fopen(path.c_str(), "rb");
  if (file == nullptr) return;
  static char sink[65536];
  while (fread(sink, 1, sizeof sink, file) == sizeof sink) {
  }
  fclose(file);
}

}  // namespace bench
