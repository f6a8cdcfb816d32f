// The screen's rows as cells, built from the two files without a terminal:
// for each row of 16 columns and each file, the offset of the row's first
// byte and each cell's byte, gap or blank, and its mark.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "source/byte_source.h"
#include "source/fault.h"
#include "view/difference_index.h"

namespace dumpdiff {

constexpr int kRowColumns = 16;

enum class Mark : std::uint8_t {
  same,     // a byte that the other file has too, in this column
  differs,  // a byte that differs, or that only this file has here
  gap,      // no byte: the other file's bytes here were inserted or deleted
  blank,    // past this file's end
  unread,   // a byte that could not be read (the file shrank)
};

struct Cell {
  unsigned char byte = 0;
  Mark mark = Mark::blank;
  std::uint64_t at = 0;  // the byte's offset; of a gap or blank, the next byte's
};

struct PaneRow {
  std::uint64_t offset = 0;  // of the row's first byte (of a gap: where it stands)
  Cell cells[kRowColumns];
  int following = -1;  // the byte after the row's last byte, when it exists and was read
};

struct GridRow {
  std::uint64_t column = 0;  // the row's first column
  PaneRow side[2];
};

struct Grid {
  std::vector<GridRow> rows;
  std::optional<Fault> fault;  // a read that failed or came up short
};

// The two files that the view shows, as opened: the sizes are the ones
// they had then. (Not shifts/file_pair.h's FilePair, the aligner's reader.)
struct ViewedFiles {
  ByteSource* file[2] = {nullptr, nullptr};
  std::uint64_t size[2] = {0, 0};
};

// Same-offset: row r shows offsets 16r to 16r + 15 of both files.
Grid BuildSameOffsetGrid(const ViewedFiles& files, std::uint64_t top_row, int rows);

// Aligned: row r shows columns 16r to 16r + 15 of the alignment that
// `span` holds; past what it knows the bytes pair as its last equal stretch.
// A pure function of the span and the files' bytes.
Grid BuildAlignedGrid(const ViewedFiles& files, const AlignmentSpan& span, std::uint64_t top_row, int rows);

// The number of rows each mode has: of the same-offset mode from the sizes;
// of the aligned mode from the end, once known.
std::uint64_t SameOffsetRows(const ViewedFiles& files);
std::uint64_t RowsOfColumns(std::uint64_t columns);

}  // namespace dumpdiff
