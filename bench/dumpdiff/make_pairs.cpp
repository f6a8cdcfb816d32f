// Writes the files that the dumpdiff benchmark compares, all of SIZE bytes
// of pseudo-random data (every page written, nothing sparse):
//   a.bin         the reference
//   same.bin      a copy of a.bin
//   end.bin       a.bin with one byte changed, 1,000 bytes before the end
//   every4k.bin   a.bin with one byte changed in every 4 KiB, at a place
//                 within the 4 KiB that moves from one to the next
//   other.bin     unrelated data: almost every byte differs from a.bin
// The data follow from a fixed seed, so that every run compares the same
// bytes. It writes all five files in one pass, a block at a time.
//
//   make_pairs DIR SIZE
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

// splitmix64: fast, and far from anything a comparison could shortcut.
struct Random {
  std::uint64_t state;
  std::uint64_t Next() {
    std::uint64_t z = (state += 0x9e3779b97f4a7c15ull);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
    return z ^ (z >> 31);
  }
  void Fill(unsigned char* bytes, std::size_t length) {
    for (std::size_t i = 0; i < length; i += 8) {
      const std::uint64_t word = Next();
      memcpy(bytes + i, &word, 8);
    }
  }
};

constexpr std::size_t kBlock = 1 << 20;
constexpr std::uint64_t kPage = 4096;

// The changed byte of 4 KiB page `page`.
std::uint64_t PlaceInPage(std::uint64_t page) { return (page * 2654435761ull) % kPage; }

FILE* Create(const std::string& path) {
  FILE* file = fopen(path.c_str(), "wb");
  if (file == nullptr) {
    perror(path.c_str());
    exit(2);
  }
  return file;
}

void Write(FILE* file, const unsigned char* bytes, std::size_t length, const char* name) {
  if (fwrite(bytes, 1, length, file) != length) {
    perror(name);
    exit(2);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    fprintf(stderr, "usage: make_pairs DIR SIZE\n");
    return 2;
  }
  const std::string dir = argv[1];
  const std::uint64_t size = strtoull(argv[2], nullptr, 10);
  if (size < 8192 || size % 8 != 0) {
    fprintf(stderr, "make_pairs: SIZE must be a multiple of 8, at least 8192\n");
    return 2;
  }
  const char* names[] = {"a.bin", "same.bin", "end.bin", "every4k.bin", "other.bin"};
  FILE* files[5];
  for (int f = 0; f < 5; ++f) files[f] = Create(dir + "/" + names[f]);

  Random first{12345};
  Random second{67890};
  std::vector<unsigned char> a(kBlock), changed(kBlock), other(kBlock);
  const std::uint64_t end_change = size - 1000;
  for (std::uint64_t at = 0; at < size; at += kBlock) {
    const std::size_t length = static_cast<std::size_t>(size - at < kBlock ? size - at : kBlock);
    first.Fill(a.data(), length);
    second.Fill(other.data(), length);
    Write(files[0], a.data(), length, names[0]);
    Write(files[1], a.data(), length, names[1]);

    memcpy(changed.data(), a.data(), length);
    if (end_change >= at && end_change < at + length) changed[end_change - at] ^= 0x5a;
    Write(files[2], changed.data(), length, names[2]);
    if (end_change >= at && end_change < at + length) changed[end_change - at] ^= 0x5a;

    for (std::uint64_t page = at / kPage; page * kPage < at + length; ++page) {
      const std::uint64_t where = page * kPage + PlaceInPage(page);
      if (where >= at && where < at + length) changed[where - at] ^= 0x5a;
    }
    Write(files[3], changed.data(), length, names[3]);
    Write(files[4], other.data(), length, names[4]);
  }
  for (int f = 0; f < 5; ++f) {
    if (fclose(files[f]) != 0) {
      perror(names[f]);
      return 2;
    }
  }
  return 0;
}
