// How bytes and offsets are written, the same in every front end:
// lowercase hexadecimal, and in a column of characters a byte as itself
// where it is printable ASCII.
#pragma once

#include <cstdint>

namespace dumpdiff {

constexpr char kHexDigits[] = "0123456789abcdef";

// A byte's two hexadecimal digits at `at`; returns just past them.
inline char* PutByteHex(char* at, unsigned char byte) {
  *at++ = kHexDigits[byte >> 4];
  *at++ = kHexDigits[byte & 0xf];
  return at;
}

// An offset as every line writes it: lowercase hexadecimal, at least 8
// digits (at most 16); returns just past them.
inline char* PutOffset(char* at, std::uint64_t offset) {
  char reversed[16];
  int count = 0;
  do {
    reversed[count++] = kHexDigits[offset & 0xf];
    offset >>= 4;
  } while (offset != 0);
  while (count < 8) reversed[count++] = '0';
  while (count > 0) *at++ = reversed[--count];
  return at;
}

// How many digits PutOffset writes: 8, or more past 4 GiB.
inline int OffsetWidth(std::uint64_t offset) {
  int width = 8;
  while (width < 16 && (offset >> (4 * width)) != 0) ++width;
  return width;
}

// A byte shown as a character: printable ASCII (a blank to a tilde) as
// itself, every other byte as '.'.
constexpr bool IsPrintableAscii(unsigned char byte) { return byte >= 0x20 && byte <= 0x7e; }
constexpr char ByteCharacter(unsigned char byte) {
  return IsPrintableAscii(byte) ? static_cast<char>(byte) : '.';
}

}  // namespace dumpdiff
