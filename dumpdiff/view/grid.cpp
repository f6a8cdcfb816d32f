/*
 * Builds the rows of cells that two panes show side by side, pairing the files either by equal
 * offset or along an alignment's differences. Both builders first give each cell an offset and a
 * provisional mark, then FillBytes reads the bytes, then MarkByBytes settles the marks of the
 * pairs to be compared. The order matters: the marks decide which cells are read, and the bytes
 * decide the final marks. A failed read doesn't stop the grid; cells without a byte become unread
 * and the first fault is kept.
 */
#include "view/grid.h"

#include <algorithm>
#include <string>

namespace dumpdiff {
namespace {

// Reads the bytes that the rows' cells name, one read for each file, and
// fills them in; each row's following byte comes from the same read.
void FillBytes(const ViewedFiles& files, Grid& grid) {
  for (int s = 0; s < 2; ++s) {
    std::uint64_t lo = ~std::uint64_t{0};
    std::uint64_t hi = 0;
    for (const GridRow& row : grid.rows) {
      for (const Cell& cell : row.side[s].cells) {
        // Gaps and blanks carry an offset too, but it only tells where they stand; counting it
        // would stretch the read for bytes that no cell shows.
        if (cell.mark == Mark::gap || cell.mark == Mark::blank) continue;
        lo = std::min(lo, cell.at);
        hi = std::max(hi, cell.at + 1);
      }
    }
    // `hi` is one past a byte's offset, so zero means that this file has no byte in view and `lo`
    // is still the sentinel.
    if (hi == 0) continue;
    // One more for the character column's last double-byte character.
    const std::uint64_t want_hi = std::min(hi + 1, files.size[s]);
    // With cells from 100 to 299 in a file of 1000 bytes, `hi` is 300, want_hi 301, and 201 bytes
    // are read.
    std::string bytes(static_cast<std::size_t>(want_hi - lo), '\0');
    Outcome<std::size_t> got =
        files.file[s]->read_at(lo, reinterpret_cast<unsigned char*>(&bytes[0]), bytes.size());
    std::size_t have = 0;
    if (got.ok()) {
      have = got.value();
      // The range was cut to the known size, so a short read means the file's length changed. A
      // fault already noted, perhaps from the other file, is not replaced.
      if (have < bytes.size() && !grid.fault) {
        grid.fault = Fault{FaultKind::changed_length, files.file[s]->name(), ""};
      }
    } else if (!grid.fault) {
      grid.fault = got.fault();
    }
    for (GridRow& row : grid.rows) {
      PaneRow& pane = row.side[s];
      std::uint64_t last = ~std::uint64_t{0};
      for (Cell& cell : pane.cells) {
        if (cell.mark == Mark::gap || cell.mark == Mark::blank) continue;
        last = cell.at;
        // After a failed read `have` is 0, so each cell that names a byte turns unread.
        if (cell.at - lo < have) {
          cell.byte = static_cast<unsigned char>(bytes[static_cast<std::size_t>(cell.at - lo)]);
        } else {
          cell.mark = Mark::unread;
        }
      }
      // The following byte may lie past the file's end or past what a short read gave; then
      // pane.following is left alone.
      if (last != ~std::uint64_t{0} && last + 1 < want_hi && last + 1 - lo < have) {
        pane.following = static_cast<unsigned char>(bytes[static_cast<std::size_t>(last + 1 - lo)]);
      }
    }
  }
}

// Equal-stretch cells are marked by what their bytes are, once read.
void MarkByBytes(GridRow& row, const bool compared[kRowColumns]) {
  for (int c = 0; c < kRowColumns; ++c) {
    Cell& a = row.side[0].cells[c];
    Cell& b = row.side[1].cells[c];
    // Pairs not up for comparison, such as a byte against a gap, keep the mark the builder gave
    // them.
    if (!compared[c]) continue;
    if (a.mark == Mark::unread || b.mark == Mark::unread) continue;
    // A byte beyond the other file's end differs; where both sides are blank, both stay blank.
    if (a.mark == Mark::blank || b.mark == Mark::blank) {
      if (a.mark != Mark::blank) a.mark = Mark::differs;
      if (b.mark != Mark::blank) b.mark = Mark::differs;
      continue;
    }
    const Mark mark = a.byte == b.byte ? Mark::same : Mark::differs;
    a.mark = mark;
    b.mark = mark;
  }
}

void SetRowOffsets(Grid& grid) {
  for (GridRow& row : grid.rows) {
    for (PaneRow& pane : row.side) pane.offset = pane.cells[0].at;
  }
}

// The offset is kept even past the end, where the cell turns blank, so a row's offset can be taken
// from its first cell whatever its mark.
Cell ByteCell(std::uint64_t at, std::uint64_t size, Mark mark) {
  Cell cell;
  cell.at = at;
  cell.mark = at < size ? mark : Mark::blank;
  return cell;
}

}  // namespace

// Rounds up, so a partly filled last row counts as a row.
std::uint64_t RowsOfColumns(std::uint64_t columns) { return (columns + kRowColumns - 1) / kRowColumns; }

std::uint64_t SameOffsetRows(const ViewedFiles& files) {
  return RowsOfColumns(std::max(files.size[0], files.size[1]));
}

Grid BuildSameOffsetGrid(const ViewedFiles& files, std::uint64_t top_row, int rows) {
  Grid grid;
  const std::uint64_t total = SameOffsetRows(files);
  bool compared[kRowColumns];
  std::fill(compared, compared + kRowColumns, true);
  // A top_row at or past the total gives a grid without rows, and FillBytes then reads nothing.
  for (int r = 0; r < rows && top_row + r < total; ++r) {
    GridRow row;
    row.column = (top_row + r) * kRowColumns;
    for (int c = 0; c < kRowColumns; ++c) {
      for (int s = 0; s < 2; ++s) row.side[s].cells[c] = ByteCell(row.column + c, files.size[s], Mark::same);
    }
    grid.rows.push_back(row);
  }
  FillBytes(files, grid);
  for (GridRow& row : grid.rows) MarkByBytes(row, compared);
  SetRowOffsets(grid);
  return grid;
}

Grid BuildAlignedGrid(const ViewedFiles& files, const AlignmentSpan& span, std::uint64_t top_row, int rows) {
  Grid grid;
  const std::vector<Difference>& ds = span.differences;
  std::size_t k = 0;
  Place at = span.start;  // the place after the last difference passed
  // Differences that end by the first column are passed whole. One that reaches across it stays as
  // ds[k], and the grid then begins in its middle.
  const std::uint64_t first_column = top_row * kRowColumns;
  while (k < ds.size() && ds[k].column + ds[k].columns() <= first_column) at = ds[k++].after();
  std::vector<std::vector<bool>> compared;
  for (int r = 0; r < rows; ++r) {
    GridRow row;
    row.column = first_column + static_cast<std::uint64_t>(r) * kRowColumns;
    std::vector<bool> by_bytes(kRowColumns, false);
    bool any = false;
    for (int c = 0; c < kRowColumns; ++c) {
      const std::uint64_t column = row.column + c;
      // Blank only when the end is known; otherwise columns past the last difference go on being
      // paired in step.
      if (span.known_to_end && column >= span.known_until) {
        for (int s = 0; s < 2; ++s) {
          row.side[s].cells[c].mark = Mark::blank;
          row.side[s].cells[c].at = files.size[s];
        }
        continue;
      }
      any = true;
      if (k < ds.size() && column >= ds[k].column) {
        const Difference& d = ds[k];
        // For lengths 3 and 5, j from 0 to 2 pairs bytes on both sides, while 3 and 4 set a gap in
        // the first file against bytes of the second. The gap stands at the offset just after the
        // shorter side.
        const std::uint64_t j = column - d.column;
        const std::uint64_t offset[2] = {d.hunk.first_offset, d.hunk.second_offset};
        const std::uint64_t length[2] = {d.hunk.first_length, d.hunk.second_length};
        for (int s = 0; s < 2; ++s) {
          Cell& cell = row.side[s].cells[c];
          if (j < length[s]) {
            cell = ByteCell(offset[s] + j, files.size[s], Mark::differs);
          } else {
            cell.mark = Mark::gap;
            cell.at = offset[s] + length[s];
          }
        }
        // A changed hunk pairs bytes that may well be equal: those are
        // marked by what they are. A byte against a gap differs.
        by_bytes[c] = j < length[0] && j < length[1];
        // On the difference's last column `at` moves behind it, so the next column is measured
        // from there.
        if (j + 1 == d.columns()) at = ds[k++].after();
        continue;
      }
      // Equal stretches advance both files alike: from a place at column 50 with offsets 100 and
      // 120, column 58 shows 108 and 128.
      const std::uint64_t step = column - at.column;
      row.side[0].cells[c] = ByteCell(at.first + step, files.size[0], Mark::same);
      row.side[1].cells[c] = ByteCell(at.second + step, files.size[1], Mark::same);
      by_bytes[c] = true;
    }
    // A row wholly past the known end finishes the grid; one that is only partly past it is kept
    // with blanks.
    if (!any) break;
    grid.rows.push_back(row);
    compared.push_back(by_bytes);
  }
  // Past a file's end a row's blanks stand where its next byte would.
  FillBytes(files, grid);
  for (std::size_t r = 0; r < grid.rows.size(); ++r) {
    bool flags[kRowColumns];
    // Copied out because std::vector<bool> packs its bits and can't be passed as an array of bool.
    for (int c = 0; c < kRowColumns; ++c) flags[c] = compared[r][c];
    MarkByBytes(grid.rows[r], flags);
  }
  SetRowOffsets(grid);
  return grid;
}

}  // namespace dumpdiff
