// The cells of one 16-byte line as both reports write them in their rows
// view: two hexadecimal digits a byte, one blank between cells, a blank
// cell where the line holds no byte; the marked cells green, or, without
// colour, "^^" under each of them on a line of its own.
#pragma once

#include <cstddef>
#include <cstdint>

namespace dumpdiff {

// Bit i of a mask is cell i of the line.
constexpr unsigned kCellsPerLine = 16;

// The most characters that PutCells writes: every cell marked, in colour.
constexpr std::size_t kCellsTextMost = kCellsPerLine * 12;

// Writes the cells of bytes[0..16) at `at`: those of `present` as digits,
// the others blank, no blanks after the last digit; with `colour` those of
// `marked` (within present) green. Returns just past the last digit.
char* PutCells(char* at, const unsigned char* bytes, std::uint16_t present,
               std::uint16_t marked, bool colour);

// Writes the line of marks at its start `at`: "^^" under each cell of
// `marked`, for cells that start `indent` characters into their own line.
// Nothing without a mark; no line end. Returns just past the last mark.
char* PutMarks(char* at, std::size_t indent, std::uint16_t marked);

}  // namespace dumpdiff
