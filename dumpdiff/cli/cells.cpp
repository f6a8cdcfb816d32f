/*
 * Writes one line's cells, or the marks under them, into room the caller provides, without a
 * terminating zero.
 */
#include "cli/cells.h"

#include "compare/byte_text.h"

namespace dumpdiff {
namespace {

constexpr char kGreen[] = "\x1b[32m";
constexpr char kPlain[] = "\x1b[0m";

char* PutText(char* at, const char* text) {
  while (*text != '\0') *at++ = *text++;
  return at;
}

}  // namespace

char* PutCells(char* at, const unsigned char* bytes, std::uint16_t present,
               std::uint16_t marked, bool colour) {
  // Blanks written after the last digit lie past `end` and so are left out: with cells 0 and 2
  // present, the result is at + 8.
  char* end = at;  // just past the last cell written
  for (unsigned cell = 0; cell < kCellsPerLine; ++cell) {
    if (cell > 0) *at++ = ' ';
    if (!(present & (1u << cell))) {
      *at++ = ' ';
      *at++ = ' ';
      continue;
    }
    const bool green = colour && (marked & (1u << cell));
    if (green) at = PutText(at, kGreen);
    at = PutByteHex(at, bytes[cell]);
    if (green) at = PutText(at, kPlain);
    end = at;
  }
  return end;
}

char* PutMarks(char* at, std::size_t indent, std::uint16_t marked) {
  char* const line = at;
  for (unsigned cell = 0; cell < kCellsPerLine; ++cell) {
    if (!(marked & (1u << cell))) continue;
    const std::size_t column = static_cast<std::size_t>(at - line);
    // With indent 10 and cells 0 and 2 marked: 10 blanks and "^^" reach column 12, then 10 + 6 -
    // 12 = 4 blanks follow.
    for (std::size_t blanks = indent + 3 * cell - column; blanks > 0; --blanks) *at++ = ' ';
    *at++ = '^';
    *at++ = '^';
  }
  return at;
}

}  // namespace dumpdiff
